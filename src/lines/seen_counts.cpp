#include "lines/seen_counts.h"

#include <algorithm>
#include <functional>

namespace kestro {

namespace {

// The text's own bytes, not its key: undo brings a line back with the very bytes it had,
// and hashing them costs a fraction of building a key.
uint64_t TextHash(std::string_view text) { return std::hash<std::string_view>{}(text); }

}  // namespace

uint32_t SeenCounts::CountOf(const LineNode* node) const {
  const uint8_t tally = node->tally;
  const uint32_t count = (tally & Many) == Many ? many_.at(node) : tally & Many;
  return tally & TallyLossy ? count | LossyBit : count;
}

void SeenCounts::See(LineNode* node, bool appended, bool lossy) {
  // A message gives a handful of lines: the ones it gave so far are looked through.
  if (!appended && std::find(recent_.begin(), recent_.end(), node) != recent_.end()) return;
  recent_.push_back(node);
  if (appended) {
    node->tally = lossy ? Plain | TallyLossy : Plain;
    return;
  }
  const uint8_t count = node->tally & Many;
  if (count == 0) return;  // a node not made while reading
  if (count == Many) {
    ++many_[node];
  } else if (count + 1 == Many) {
    many_[node] = Many;
    node->tally |= Many;
  } else {
    node->tally = (node->tally + 1) & (Many | TallyLossy);  // no carry: count + 1 < Many
  }
}

void SeenCounts::Settle(LineList& list) {
  once_.clear();
  other_.clear();
  // Each sized to what it keeps.
  size_t lines = 0, others = 0;
  for (const LineNode* n = list.head(); n; n = n->next) {
    if (IsSeparator(n)) continue;
    ++lines;
    others += n->tally != 0 && n->tally != Plain;
  }
  once_.reserve(lines - others);
  other_.reserve(others);
  for (LineNode* n = list.head(); n; n = n->next) {
    if (IsSeparator(n)) continue;
    const uint64_t hash = TextHash(n->text());
    if (const uint32_t count = CountOf(n); count == 1) {
      once_.push_back(hash);
    } else if (count) {
      other_.push_back({static_cast<uint32_t>(hash), static_cast<uint32_t>(hash >> 32), count});
    }
    n->tally = 0;
  }
  DropReadingCounts();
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

void SeenCounts::DropReadingCounts() {
  many_ = {};
  recent_ = {};
}

void SeenCounts::Clear() {
  DropReadingCounts();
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
