#include "lines/rebuilds.h"

#include <string>
#include <unordered_set>

#include "lines/comparison_key.h"

namespace kestro {

namespace {

LineNode* FindSeparator(LineNode* n) {
  while (n && n->kind != LineKind::Separator) n = n->next;
  return n;
}

LineNode* LastOf(LineNode* n) {
  while (n && n->next) n = n->next;
  return n;
}

}  // namespace

void SortTaglines(LineList& list) {
  LineNode* first = list.TakeChain();
  LineNode* separator = FindSeparator(first);
  if (separator && separator->prev) {
    separator->prev->next = nullptr;
    SortChain(first);
    LastOf(first)->next = separator;
  }
  list.AdoptChain(first);
}

void SortOrigins(LineList& list) {
  LineNode* first = list.TakeChain();
  LineNode* separator = FindSeparator(first);
  if (separator && separator->next) {
    LineNode* origins = separator->next;
    separator->next = nullptr;
    origins->prev = nullptr;
    SortChain(origins);
    separator->next = origins;
  }
  list.AdoptChain(first);
}

int32_t DedupeLines(LineList& list, Charset set) {
  size_t count = 0;
  for (LineNode* n = list.head(); n; n = n->next) ++count;
  // From the tail, a line goes when a line after it had its key: so of equal lines the
  // last one stays, with one key computed per line instead of one per pair.
  std::unordered_set<std::string> seen;
  seen.reserve(count);
  int32_t freed = 0;
  for (LineNode* n = list.tail(); n;) {
    LineNode* prev = n->prev;
    const bool later = !seen.insert(KeyOf(n->text, set)).second;
    if (later && n->kind != LineKind::Separator) {
      list.Unlink(n);
      ++freed;
    }
    n = prev;
  }
  return freed;
}

int32_t DropOrigins(LineList& list) {
  int32_t freed = 0;
  while (list.tail() && list.tail()->kind != LineKind::Separator) {
    list.Unlink(list.tail());
    ++freed;
  }
  return freed;
}

int32_t DropTaglines(LineList& list) {
  int32_t freed = 0;
  while (list.head() && list.head()->kind != LineKind::Separator) {
    list.Unlink(list.head());
    ++freed;
  }
  return freed;
}

}  // namespace kestro
