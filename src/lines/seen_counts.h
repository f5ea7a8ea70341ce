// In how many messages of an echo area each collected line was seen. While the area is
// read the counts stand in the nodes' tallies (the list only grows then, and the scan
// names the node each line went to); once it is read they are kept by the line's text,
// so that a line keeps its count through undo and the list's rebuilds (an edited line
// is a new one).
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lines/line_list.h"

namespace kestro {

class SeenCounts {
 public:
  // While reading, for each message: its start, then each collected line with the node
  // it went to (`appended` when the line made it). A message counts once for a line.
  // `lossy`: letters the set lacks became "?" in the line that made the node.
  void StartMessage() { recent_.clear(); }
  void See(LineNode* node, bool appended, bool lossy);
  // The reading is over: the counts go over to the texts of the list's lines, and the
  // tallies back to 0.
  void Settle(LineList& list);

  // 0 for a line of no message (typed in, or edited since).
  uint32_t Count(std::string_view text) const;
  bool Lossy(std::string_view text) const;
  void Clear();

 private:
  // What counting while the area is read takes: gone once the counts are settled.
  void DropReadingCounts();
  static constexpr uint32_t LossyBit = 0x80000000u;
  // A node's tally: the messages it was seen in up to Many - 1, Many for a count kept in
  // `many_`, and TallyLossy. Plain (seen once, not lossy) is what most nodes keep; 0 is a
  // node not made while reading.
  static constexpr uint8_t Plain = 1, Many = 0x1F, TallyLossy = 0x20;
  uint32_t CountOf(const LineNode* node) const;  // with LossyBit
  // After the reading: a text's hash in two halves and its count, for the lines whose
  // count is not a plain 1.
  struct Keyed {
    uint32_t hashLow;
    uint32_t hashHigh;
    uint32_t count;  // with LossyBit for a lossy line
    uint64_t hash() const { return uint64_t{hashHigh} << 32 | hashLow; }
  };
  static_assert(sizeof(Keyed) == 12);
  uint32_t Find(std::string_view text) const;  // the count with its bit, 0 for no line of a message

  std::unordered_map<const LineNode*, uint32_t> many_;  // counts of Many and more
  std::vector<const LineNode*> recent_;  // the nodes the current message has given
  // Most lines were seen once, unchanged: of them the hash alone is kept.
  std::vector<uint64_t> once_;  // sorted
  std::vector<Keyed> other_;    // sorted by hash
};

// Taglines and origins each ordered by their counts, most first; equal counts keep their
// order. The separator stays between them.
void SortBySeen(LineList& list, const SeenCounts& seen);

}  // namespace kestro
