// In how many messages of an echo area each collected line was seen. While the area is
// read the counts stand by node (the list only grows then, and the scan names the node
// each line went to); once it is read they are kept by the line's text, so that a line
// keeps its count through undo and the list's rebuilds (an edited line is a new one).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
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
  // What counting while the area is read takes: gone once the counts are settled.
  void DropReadingCounts();
  static constexpr uint32_t LossyBit = 0x80000000u;
  // While reading, a byte for each node, by the number it got when it was made: the
  // messages it was seen in up to Many - 1, Many for a count kept in `many_`, and
  // ByteLossy. Plain (seen once, not lossy) is what most nodes keep.
  static constexpr uint8_t Plain = 1, Many = 0x7F, ByteLossy = 0x80, Gone = 0;
  static constexpr size_t ChunkBytes = 64 * 1024;
  using Chunk = std::array<uint8_t, ChunkBytes>;
  // Nodes made one after another stand side by side in the list's arena: a run of them
  // gives each node's number from its place. A node made apart from the one before it
  // starts a run of its own, so the numbers stay right wherever the arena puts nodes.
  struct Run {
    uintptr_t start;
    uint32_t first;   // the number of the node at start
    uint32_t length;  // nodes
  };
  // The node's number, or none for a node not made while reading.
  static constexpr uint32_t NoNumber = UINT32_MAX;
  uint32_t NumberOf(const LineNode* node) const;
  uint32_t Number(const LineNode* node);  // a new one for a node just made
  uint8_t& ByteOf(uint32_t number) { return (*chunks_[number / ChunkBytes])[number % ChunkBytes]; }
  uint8_t ByteOf(uint32_t number) const { return (*chunks_[number / ChunkBytes])[number % ChunkBytes]; }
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

  std::vector<Run> runs_;  // by start
  size_t lastRun_ = 0;     // the run the last node made went to
  uint32_t made_ = 0;
  std::vector<std::unique_ptr<Chunk>> chunks_;
  std::unordered_map<uint32_t, uint32_t> many_;  // counts of Many and more, by number
  size_t special_ = 0;  // nodes whose byte is not Plain, Gone ones aside
  std::vector<const LineNode*> recent_;  // the nodes the current message has given
  // Most lines were seen once, unchanged: of them the hash alone is kept.
  std::vector<uint64_t> once_;  // sorted
  std::vector<Keyed> other_;    // sorted by hash
};

// Taglines and origins each ordered by their counts, most first; equal counts keep their
// order. The separator stays between them.
void SortBySeen(LineList& list, const SeenCounts& seen);

}  // namespace kestro
