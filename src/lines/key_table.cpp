#include "lines/key_table.h"

#include <utility>

#include "lines/comparison_key.h"

namespace kestro {

namespace {

// At most three quarters full: probes stay short, and ten million lines take no more
// room than their own texts.
bool Roomy(size_t lines, size_t slots) { return 4 * lines <= 3 * slots; }
size_t SlotsFor(size_t lines) {
  size_t slots = 16;
  while (!Roomy(lines, slots)) slots *= 2;
  return slots;
}

}  // namespace

void KeyTable::Reserve(size_t lines) {
  const size_t slots = SlotsFor(lines);
  if (slots > slots_.size()) Grow(slots);
}

void KeyTable::Grow(size_t slots) {
  std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slots));
  const size_t mask = slots - 1;
  for (const Slot& s : old) {
    if (!s.node) continue;
    size_t i = s.hash & mask;
    while (slots_[i].node) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

LineNode* KeyTable::Find(std::string_view text, uint64_t hash, LineSets sets) const {
  if (slots_.empty()) return nullptr;
  const Charset set = sets.Of(text);
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (!s.node) return nullptr;
    if (s.hash == hash && SameKey(s.node->text(), sets.Of(s.node->text()), text, set)) return s.node;
  }
}

void KeyTable::Insert(LineNode* node, uint64_t hash) {
  if (!Roomy(used_ + 1, slots_.size())) Grow(SlotsFor(used_ + 1));
  const size_t mask = slots_.size() - 1;
  size_t i = hash & mask;
  while (slots_[i].node) i = (i + 1) & mask;
  slots_[i] = Slot{hash, node};
  ++used_;
}

void KeyTable::Prefetch(uint64_t hash) const {
  if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
}

void KeyTable::Clear() {
  // Its room goes back too (assigning {} would keep it): the sort after the scan needs it.
  std::vector<Slot>().swap(slots_);
  used_ = 0;
}

}  // namespace kestro
