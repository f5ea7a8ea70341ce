#include "lines/rebuilds.h"

#include "lines/comparison_key.h"
#include "lines/key_table.h"

namespace kestro {

namespace {

LineNode* FindSeparator(LineNode* n) {
  while (n && n->kind != LineKind::Separator) n = n->next;
  return n;
}

}  // namespace

// The sorts relink from the node the sort ends on: the list is not walked again.
void SortTaglines(LineList& list) {
  LineNode* first = list.head();
  LineNode* separator = FindSeparator(first);
  if (!separator || !separator->prev) return;
  LineNode* const last = list.tail();
  const int32_t count = list.count();
  list.TakeChain();
  separator->prev->next = nullptr;
  LineNode* sortedLast = SortChain(first);
  sortedLast->next = separator;
  separator->prev = sortedLast;
  list.AdoptChain(first, last, count);
}

void SortOrigins(LineList& list) {
  LineNode* first = list.head();
  LineNode* separator = FindSeparator(first);
  if (!separator || !separator->next) return;
  const int32_t count = list.count();
  list.TakeChain();
  LineNode* origins = separator->next;
  origins->prev = nullptr;
  LineNode* sortedLast = SortChain(origins);
  separator->next = origins;
  origins->prev = separator;
  list.AdoptChain(first, sortedLast, count);
}

int32_t DedupeLines(LineList& list, Charset set) {
  // From the tail, a line goes when a line after it had its key: so of equal lines the
  // last one stays, with one key hash computed per line instead of one key per pair.
  KeyTable seen;
  seen.Reserve(static_cast<size_t>(list.count()));
  int32_t freed = 0;
  for (LineNode* n = list.tail(); n;) {
    LineNode* prev = n->prev;
    const uint64_t hash = KeyHash(n->text(), set);
    if (!seen.Find(n->text(), hash, set)) {
      seen.Insert(n, hash);
    } else if (n->kind != LineKind::Separator) {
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
