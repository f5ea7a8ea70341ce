#include "lines/line_list.h"

#include <utility>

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

// Merges two sorted chains; on equal texts the left chain's node comes first.
LineNode* Merge(LineNode* a, LineNode* b) {
  LineNode head;
  LineNode* t = &head;
  while (a && b) {
    if (TextLess(b->text, a->text)) {
      t->next = b;
      b = b->next;
    } else {
      t->next = a;
      a = a->next;
    }
    t = t->next;
  }
  t->next = a ? a : b;
  return head.next;
}

}  // namespace

void SortChain(LineNode*& chain) {
  if (!chain || !chain->next) {
    if (chain) chain->prev = nullptr;
    return;
  }
  // Bottom-up merge sort: runs of width 1, 2, 4, ... merged pairwise, stable.
  size_t count = 0;
  for (LineNode* n = chain; n; n = n->next) ++count;
  LineNode* list = chain;
  for (size_t width = 1; width < count; width *= 2) {
    LineNode head;
    LineNode* tail = &head;
    LineNode* rest = list;
    while (rest) {
      LineNode* left = rest;
      LineNode* p = left;
      for (size_t i = 1; i < width && p->next; ++i) p = p->next;
      LineNode* right = p->next;
      p->next = nullptr;
      p = right;
      for (size_t i = 1; i < width && p && p->next; ++i) p = p->next;
      if (p) {
        rest = p->next;
        p->next = nullptr;
      } else {
        rest = nullptr;
      }
      tail->next = Merge(left, right);
      while (tail->next) tail = tail->next;
    }
    list = head.next;
  }
  LineNode* prev = nullptr;
  for (LineNode* n = list; n; n = n->next) {
    n->prev = prev;
    prev = n;
  }
  chain = list;
}

}  // namespace kestro
