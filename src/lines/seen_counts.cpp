#include "lines/seen_counts.h"

#include <algorithm>
#include <vector>

#include "lines/comparison_key.h"

namespace kestro {

void SeenCounts::See(std::string_view text, Charset set, uint32_t message, bool lossy) {
  Entry& e = entries_[KeyHash(text, set)];
  if (e.count == 0) e.lossy = lossy;
  if (e.lastMessage == message) return;
  e.lastMessage = message;
  ++e.count;
}

uint32_t SeenCounts::Count(std::string_view text, Charset set) const {
  const auto it = entries_.find(KeyHash(text, set));
  return it == entries_.end() ? 0 : it->second.count;
}

bool SeenCounts::Lossy(std::string_view text, Charset set) const {
  const auto it = entries_.find(KeyHash(text, set));
  return it != entries_.end() && it->second.lossy;
}

void SortBySeen(LineList& list, const SeenCounts& seen, Charset set) {
  if (list.empty()) return;
  const int32_t count = list.count();
  struct Counted {
    LineNode* node;
    uint32_t seen;
  };
  std::vector<Counted> nodes;
  nodes.reserve(static_cast<size_t>(count));
  for (LineNode* n = list.TakeChain(); n; n = n->next) nodes.push_back({n, IsSeparator(n) ? 0 : seen.Count(n->text(), set)});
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
