#include "lines/line_list.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace kestro {

LineNode* LineList::Append(std::string text, LineKind kind) { return InsertBefore(nullptr, std::move(text), kind); }

LineNode* LineList::InsertBefore(LineNode* at, std::string text, LineKind kind) {
  auto* node = new LineNode{std::move(text), kind, nullptr, nullptr};
  if (!at) {
    node->prev = tail_;
    if (tail_) tail_->next = node; else head_ = node;
    tail_ = node;
    return node;
  }
  node->next = at;
  node->prev = at->prev;
  if (at->prev) at->prev->next = node; else head_ = node;
  at->prev = node;
  return node;
}

LineNode* LineList::InsertAfter(LineNode* at, std::string text, LineKind kind) {
  return InsertBefore(at ? at->next : head_, std::move(text), kind);
}

void LineList::Unlink(LineNode* node) {
  if (!node || !head_) return;
  if (node->prev) node->prev->next = node->next; else head_ = node->next;
  if (node->next) node->next->prev = node->prev; else tail_ = node->prev;
  delete node;
}

void LineList::Free() {
  LineNode* n = head_;
  while (n) {
    LineNode* next = n->next;
    delete n;
    n = next;
  }
  head_ = tail_ = nullptr;
}

LineNode* LineList::TakeChain() {
  LineNode* first = head_;
  head_ = tail_ = nullptr;
  return first;
}

void LineList::AdoptChain(LineNode* first) {
  Free();
  head_ = first;
  LineNode* prev = nullptr;
  for (LineNode* n = first; n; n = n->next) {
    n->prev = prev;
    prev = n;
  }
  tail_ = prev;
}

namespace {

// The first eight bytes of a text as a big-endian number, padded with zeros: ordering
// by it agrees with byte order, and most comparisons end there without touching the
// texts themselves.
uint64_t LeadingBytes(const std::string& text) {
  uint64_t key = 0;
  for (size_t i = 0; i < 8; ++i)
    key = (key << 8) | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
  return key;
}

}  // namespace

void SortChain(LineNode*& chain) {
  std::vector<std::pair<uint64_t, LineNode*>> nodes;
  for (LineNode* n = chain; n; n = n->next) nodes.emplace_back(LeadingBytes(n->text), n);
  // Stable: equal texts keep their order, as a selection sort taking the first
  // smallest would leave them.
  std::stable_sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return TextLess(a.second->text, b.second->text);
  });
  LineNode* prev = nullptr;
  for (auto& [key, n] : nodes) {
    n->prev = prev;
    if (prev) prev->next = n;
    prev = n;
  }
  if (prev) prev->next = nullptr;
  chain = nodes.empty() ? nullptr : nodes.front().second;
}

}  // namespace kestro
