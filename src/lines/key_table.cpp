#include "lines/key_table.h"

#include <cstdint>
#include <stdexcept>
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

constexpr uintptr_t Step = alignof(LineNode);
constexpr uint32_t Bias = uint32_t{1} << 31;

}  // namespace

LineNode* KeyTable::NodeOf(const Slot& s) const {
  const auto steps = static_cast<intptr_t>(static_cast<int32_t>(s.node - Bias));
  return reinterpret_cast<LineNode*>(anchor_ + static_cast<uintptr_t>(steps * intptr_t{Step}));
}

uint32_t KeyTable::RefOf(const LineNode* node) {
  const auto at = reinterpret_cast<uintptr_t>(node);
  if (!anchor_) anchor_ = at;
  const intptr_t steps = static_cast<intptr_t>(at - anchor_) / intptr_t{Step};
  // Nodes of one list always fit; those of two lists in one table are the caller's fault.
  if (steps != static_cast<int32_t>(steps) || steps == INT32_MIN) throw std::length_error("a node outside the list");
  return static_cast<uint32_t>(steps) + Bias;
}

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
      LineNode* node = NodeOf(s);
      // A line seen again is most often the same bytes again, which are in the same set.
      const std::string_view held = node->text();
      if (held == text || SameKey(held, sets.Of(held), text, set)) return node;
    }
  }
}

void KeyTable::Insert(LineNode* node, uint64_t hash) {
  if (!Roomy(used_ + 1, slots_.size())) Grow(SlotsFor(used_ + 1));
  Place(Slot{Half(hash), RefOf(node)});
  ++used_;
}

void KeyTable::Prefetch(uint64_t hash) const {
  if (!slots_.empty()) __builtin_prefetch(&slots_[Half(hash) & (slots_.size() - 1)]);
}

void KeyTable::Clear() {
  // Its room goes back too (assigning {} would keep it): the sort after the scan needs it.
  std::vector<Slot>().swap(slots_);
  used_ = 0;
  anchor_ = 0;
}

}  // namespace kestro
