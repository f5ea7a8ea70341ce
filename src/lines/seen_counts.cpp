#include "lines/seen_counts.h"

#include <algorithm>
#include <utility>

#include <functional>

namespace kestro {

namespace {

size_t SlotOf(const LineNode* node, size_t mask) {
  // Nodes are 24 bytes apart: the low bits say little; a multiply spreads the rest.
  return static_cast<size_t>((reinterpret_cast<uintptr_t>(node) >> 3) * 0x9E3779B97F4A7C15ull >> 20) & mask;
}

// The text's own bytes, not its key: undo brings a line back with the very bytes it had,
// and hashing them costs a fraction of building a key.
uint64_t TextHash(std::string_view text) { return std::hash<std::string_view>{}(text); }

}  // namespace

void SeenCounts::Grow() {
  std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slots_.empty() ? 1024 : slots_.size() * 2));
  const size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.empty()) continue;
    size_t i = SlotOf(s.node(), mask);
    while (!slots_[i].empty()) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

SeenCounts::Slot& SeenCounts::SlotFor(const LineNode* node) {
  if (4 * (used_ + 1) > 3 * slots_.size()) Grow();
  const size_t mask = slots_.size() - 1;
  size_t i = SlotOf(node, mask);
  while (!slots_[i].empty() && slots_[i].node() != node) i = (i + 1) & mask;
  Slot& s = slots_[i];
  if (s.empty()) {
    const auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(node));
    s = Slot{static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32), 1};  // 1: the message that made it
    ++used_;
  }
  return s;
}

uint32_t SeenCounts::CountOf(const LineNode* node) const {
  if (slots_.empty()) return 1;
  const size_t mask = slots_.size() - 1;
  for (size_t i = SlotOf(node, mask); !slots_[i].empty(); i = (i + 1) & mask)
    if (slots_[i].node() == node) return slots_[i].count;
  return 1;
}

void SeenCounts::See(const LineNode* node, bool appended, bool lossy) {
  // A message gives a handful of lines: the ones it gave so far are looked through.
  if (!appended && std::find(recent_.begin(), recent_.end(), node) != recent_.end()) return;
  recent_.push_back(node);
  if (appended) {
    if (lossy) SlotFor(node).count |= LossyBit;
    return;
  }
  ++SlotFor(node).count;
}

void SeenCounts::Forget(const LineNode* node) {
  if (slots_.empty()) return;
  const size_t mask = slots_.size() - 1;
  for (size_t i = SlotOf(node, mask); !slots_[i].empty(); i = (i + 1) & mask) {
    if (slots_[i].node() == node) {
      slots_[i].count = 0;  // the slot stays: it may lie in another node's probe
      ++forgotten_;
      return;
    }
  }
}

void SeenCounts::Settle(const LineList& list) {
  once_.clear();
  other_.clear();
  // Each sized to what it keeps: every node with a slot is in the list.
  size_t lines = 0;
  for (const LineNode* n = list.head(); n; n = n->next) lines += !IsSeparator(n);
  const size_t others = std::min(used_ - forgotten_, lines);
  once_.reserve(lines - others);
  other_.reserve(others);
  for (const LineNode* n = list.head(); n; n = n->next) {
    if (IsSeparator(n)) continue;
    const uint64_t hash = TextHash(n->text());
    if (const uint32_t count = CountOf(n); count == 1) {
      once_.push_back(hash);
    } else {
      other_.push_back({static_cast<uint32_t>(hash), static_cast<uint32_t>(hash >> 32), count});
    }
  }
  slots_ = {};
  used_ = forgotten_ = 0;
  recent_ = {};
  std::sort(once_.begin(), once_.end());
  std::sort(other_.begin(), other_.end(), [](const Keyed& a, const Keyed& b) { return a.hash() < b.hash(); });
}

uint32_t SeenCounts::Find(std::string_view text) const {
  const uint64_t hash = TextHash(text);
  if (std::binary_search(once_.begin(), once_.end(), hash)) return 1;  // most lines
  const auto it = std::lower_bound(other_.begin(), other_.end(), hash, [](const Keyed& k, uint64_t h) { return k.hash() < h; });
  return it != other_.end() && it->hash() == hash ? it->count : 0;
}

uint32_t SeenCounts::Count(std::string_view text) const { return Find(text) & ~LossyBit; }

bool SeenCounts::Lossy(std::string_view text) const { return (Find(text) & LossyBit) != 0; }

void SeenCounts::Clear() {
  slots_ = {};
  used_ = forgotten_ = 0;
  recent_ = {};
  once_ = {};
  other_ = {};
}

void SortBySeen(LineList& list, const SeenCounts& seen) {
  if (list.empty()) return;
  const int32_t count = list.count();
  struct Counted {
    LineNode* node;
    uint32_t seen;
  };
  std::vector<Counted> nodes;
  nodes.reserve(static_cast<size_t>(count));
  for (LineNode* n = list.TakeChain(); n; n = n->next) nodes.push_back({n, IsSeparator(n) ? 0 : seen.Count(n->text())});
  // The separator splits the groups; each is sorted on its own side of it.
  const auto separator = std::find_if(nodes.begin(), nodes.end(), [](const Counted& c) { return IsSeparator(c.node); });
  const auto more = [](const Counted& a, const Counted& b) { return a.seen > b.seen; };
  std::stable_sort(nodes.begin(), separator, more);
  if (separator != nodes.end()) std::stable_sort(separator + 1, nodes.end(), more);
  LineNode* prev = nullptr;
  for (const Counted& c : nodes) {
    c.node->prev = prev;
    c.node->next = nullptr;
    if (prev) prev->next = c.node;
    prev = c.node;
  }
  list.AdoptChain(nodes.front().node, nodes.back().node, count);
}

}  // namespace kestro
