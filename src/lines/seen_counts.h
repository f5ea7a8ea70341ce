// In how many messages of an echo area each collected line was seen. While the area is
// read the counts stand by node (the list only grows then, and the scan names the node
// each line went to); once it is read they are kept by the line's text, so that a line
// keeps its count through undo and the list's rebuilds (an edited line is a new one).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "lines/line_list.h"

namespace kestro {

class SeenCounts {
 public:
  // While reading, for each message: its start, then each collected line with the node
  // it went to (`appended` when the line made it). A message counts once for a line.
  // `lossy`: letters the set lacks became "?" in the line that made the node.
  void StartMessage() { recent_.clear(); }
  void See(const LineNode* node, bool appended, bool lossy);
  // The node leaves the list before the reading is over (/NEW).
  void Forget(const LineNode* node);
  // The reading is over: the counts go over to the texts of the list's lines.
  void Settle(const LineList& list);

  // 0 for a line of no message (typed in, or edited since).
  uint32_t Count(std::string_view text) const;
  bool Lossy(std::string_view text) const;
  void Clear();

 private:
  static constexpr uint32_t LossyBit = 0x80000000u;
  // Only lines seen more than once, or lossy, have a slot: every other node made while
  // reading was seen once. 12 bytes: the node in two halves, so that no padding follows.
  struct Slot {
    uint32_t nodeLow = 0;
    uint32_t nodeHigh = 0;
    uint32_t count = 0;  // with LossyBit for a lossy line
    const LineNode* node() const {
      return reinterpret_cast<const LineNode*>(static_cast<uintptr_t>(uint64_t{nodeHigh} << 32 | nodeLow));
    }
    bool empty() const { return (nodeLow | nodeHigh) == 0; }
  };
  static_assert(sizeof(Slot) == 12);
  // After the reading: a text's hash in two halves and its count, for the lines whose
  // count is not a plain 1.
  struct Keyed {
    uint32_t hashLow;
    uint32_t hashHigh;
    uint32_t count;  // as above
    uint64_t hash() const { return uint64_t{hashHigh} << 32 | hashLow; }
  };
  static_assert(sizeof(Keyed) == 12);
  Slot& SlotFor(const LineNode* node);
  uint32_t CountOf(const LineNode* node) const;
  uint32_t Find(std::string_view text) const;  // the count with its bit, 0 for no line of a message
  void Grow();

  std::vector<Slot> slots_;  // open addressing by node, at most three quarters full
  size_t used_ = 0;
  size_t forgotten_ = 0;  // slots of nodes that left the list, their count 0
  std::vector<const LineNode*> recent_;  // the nodes the current message has given
  // Most lines were seen once, unchanged: of them the hash alone is kept.
  std::vector<uint64_t> once_;  // sorted
  std::vector<Keyed> other_;    // sorted by hash
};

// Taglines and origins each ordered by their counts, most first; equal counts keep their
// order. The separator stays between them.
void SortBySeen(LineList& list, const SeenCounts& seen);

}  // namespace kestro
