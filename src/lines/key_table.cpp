#include "lines/key_table.h"

#include <utility>

#include "lines/comparison_key.h"

namespace kestro {

namespace {

// At most seven eighths full: with the probes ordered by their distance from home (below)
// a look-up stays a few slots long even then, and a table holds little more than its
// entries.
bool Roomy(size_t lines, size_t slots) { return 8 * lines <= 7 * slots; }
size_t SlotsFor(size_t lines) {
  size_t slots = 16;
  while (!Roomy(lines, slots)) slots *= 2;
  return slots;
}

uint32_t Half(uint64_t hash) { return static_cast<uint32_t>(hash); }

}  // namespace

// An entry being placed takes the slot of one that lies nearer its own home and moves
// that one on, so a look-up that meets an entry nearer its home than the look-up is to
// its own has passed every place its key could be.
size_t KeyTable::Distance(const Slot& s, size_t at, size_t mask) { return (at - s.hash) & mask; }

void KeyTable::Place(Slot slot) {
  const size_t mask = slots_.size() - 1;
  size_t distance = 0;
  for (size_t i = slot.hash & mask;; i = (i + 1) & mask, ++distance) {
    Slot& s = slots_[i];
    if (s.empty()) {
      s = slot;
      return;
    }
    if (const size_t theirs = Distance(s, i, mask); theirs < distance) {
      std::swap(s, slot);
      distance = theirs;
    }
  }
}

void KeyTable::Reserve(size_t lines) {
  const size_t slots = SlotsFor(lines);
  if (slots > slots_.size()) Grow(slots);
}

void KeyTable::Grow(size_t slots) {
  const std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slots));
  for (const Slot& s : old)
    if (!s.empty()) Place(s);
}

LineNode* KeyTable::Find(std::string_view text, Charset set, uint64_t hash, LineSets sets) const {
  if (slots_.empty()) return nullptr;
  const uint32_t half = Half(hash);
  const size_t mask = slots_.size() - 1;
  size_t distance = 0;
  for (size_t i = half & mask;; i = (i + 1) & mask, ++distance) {
    const Slot& s = slots_[i];
    if (s.empty() || Distance(s, i, mask) < distance) return nullptr;
    if (s.hash == half) {
      LineNode* node = s.node();
      if (SameKey(node->text(), sets.Of(node->text()), text, set)) return node;
    }
  }
}

void KeyTable::Insert(LineNode* node, uint64_t hash) {
  if (!Roomy(used_ + 1, slots_.size())) Grow(SlotsFor(used_ + 1));
  const auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(node));
  Place(Slot{Half(hash), static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32)});
  ++used_;
}

void KeyTable::Prefetch(uint64_t hash) const {
  if (!slots_.empty()) __builtin_prefetch(&slots_[Half(hash) & (slots_.size() - 1)]);
}

void KeyTable::Clear() {
  // Its room goes back too (assigning {} would keep it): the sort after the scan needs it.
  std::vector<Slot>().swap(slots_);
  used_ = 0;
}

}  // namespace kestro
