// The in-memory duplicate check: lines by comparison key, in an open-addressing table
// of (hash, node) ordered by each entry's distance from its home slot. Keys are computed
// from the nodes' texts when compared, never stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "lines/line_list.h"
#include "platform/charset.h"

namespace kestro {

class KeyTable {
 public:
  // Room for `lines` entries without growing.
  void Reserve(size_t lines);
  // A node in the table with text's key (its hash given), or null; every text is read in
  // its own set of `sets`.
  LineNode* Find(std::string_view text, uint64_t hash, LineSets sets = {}) const {
    return Find(text, sets.Of(text), hash, sets);
  }
  // The same for a text whose set (sets.Of(text)) is known.
  LineNode* Find(std::string_view text, Charset set, uint64_t hash, LineSets sets) const;
  // Adds a node whose key is not in the table yet.
  void Insert(LineNode* node, uint64_t hash);
  // Asks for the slot a hash's look-up starts at, ahead of the look-up.
  void Prefetch(uint64_t hash) const;
  void Clear();
  size_t size() const { return used_; }

 private:
  // 8 bytes: the hash's low half, which also places the slot (a table never has 2^32
  // slots), and the node as its distance in nodes from the first node the table took, all
  // of a list's nodes lying in one short range (see NodeLink). A false match of the half
  // costs one comparison of keys, never a wrong answer.
  struct Slot {
    uint32_t hash = 0;
    uint32_t node = 0;  // the distance plus 2^31; 0 for none, as no distance is -2^31
    bool empty() const { return node == 0; }
  };
  static_assert(sizeof(Slot) == 8);
  LineNode* NodeOf(const Slot& s) const;
  uint32_t RefOf(const LineNode* node);
  static size_t Distance(const Slot& s, size_t at, size_t mask);
  void Place(Slot slot);
  void Grow(size_t slots);

  std::vector<Slot> slots_;
  size_t used_ = 0;
  uintptr_t anchor_ = 0;  // the first node taken
};

}  // namespace kestro
