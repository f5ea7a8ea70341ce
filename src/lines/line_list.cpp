#include "lines/line_list.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace kestro {

LineNode* LineList::Append(std::string text, LineKind kind) { return InsertBefore(nullptr, std::move(text), kind); }

LineNode* LineList::InsertBefore(LineNode* at, std::string text, LineKind kind) {
  auto* node = new LineNode{std::move(text), kind, nullptr, nullptr};
  ++count_;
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
  --count_;
}

void LineList::Free() {
  LineNode* n = head_;
  while (n) {
    LineNode* next = n->next;
    delete n;
    n = next;
  }
  head_ = tail_ = nullptr;
  count_ = 0;
}

LineNode* LineList::TakeChain() {
  LineNode* first = head_;
  head_ = tail_ = nullptr;
  count_ = 0;
  return first;
}

void LineList::AdoptChain(LineNode* first) {
  Free();
  head_ = first;
  LineNode* prev = nullptr;
  for (LineNode* n = first; n; n = n->next) {
    n->prev = prev;
    prev = n;
    ++count_;
  }
  tail_ = prev;
}

int32_t LinePosition(const LineNode* node) {
  if (!node) return 0;
  int32_t position = 1;
  for (const LineNode* n = node->prev; n; n = n->prev) ++position;
  return position;
}

LineNode* InsertSorted(LineList& list, std::string text, LineKind kind, int32_t& position) {
  LineNode* n = list.head();
  position = 1;
  while (n && n->kind != kind) {
    n = n->next;
    ++position;
  }
  LineNode* at = nullptr;
  if (!n) {
    // None of that kind: a tagline goes in front of the separator, at the head; an
    // origin behind it, at the tail.
    if (kind == LineKind::Tagline) {
      at = list.head();
      position = 1;
    }
  } else {
    while (n && n->kind == kind && TextLess(n->text, text)) {
      n = n->next;
      ++position;
    }
    at = n;
  }
  return list.InsertBefore(at, std::move(text), kind);
}

LineNode* InsertSorted(LineList& list, std::string text, LineKind kind) {
  int32_t position = 0;
  return InsertSorted(list, std::move(text), kind, position);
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
