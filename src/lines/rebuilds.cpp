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
void SortTaglines(LineList& list, const LineOrder& order) {
  LineNode* first = list.head();
  LineNode* separator = FindSeparator(first);
  if (!separator || !separator->prev) return;
  LineNode* const last = list.tail();
  const int32_t count = list.count();
  list.TakeChain();
  separator->prev->next = nullptr;
  LineNode* sortedLast = SortChain(first, order);
  sortedLast->next = separator;
  separator->prev = sortedLast;
  list.AdoptChain(first, last, count);
}

void SortOrigins(LineList& list, const LineOrder& order) {
  LineNode* first = list.head();
  LineNode* separator = FindSeparator(first);
  if (!separator || !separator->next) return;
  const int32_t count = list.count();
  list.TakeChain();
  LineNode* origins = separator->next;
  origins->prev = nullptr;
  LineNode* sortedLast = SortChain(origins, order);
  separator->next = origins;
  origins->prev = separator;
  list.AdoptChain(first, sortedLast, count);
}

int32_t DedupeLines(LineList& list, LineSets sets) {
  // From the tail, a line goes when a line after it had its key: so of equal lines the
  // last one stays, with one key hash computed per line instead of one key per pair.
  // The hashes are made a few lines ahead and their slots asked for, so the table's
  // reads overlap instead of waiting one by one.
  KeyTable seen;
  seen.Reserve(static_cast<size_t>(list.count()));
  constexpr size_t Ahead = 8;
  struct Pending {
    LineNode* node;
    uint64_t hash;
  };
  Pending ahead[Ahead];
  size_t queued = 0;
  LineNode* next = list.tail();  // the next line to hash; unlinking never changes a prev link before it
  const auto hashNext = [&] {
    const uint64_t hash = KeyHash(next->text(), sets.Of(next->text()));
    seen.Prefetch(hash);
    ahead[queued++ % Ahead] = Pending{next, hash};
    next = next->prev;
  };
  int32_t freed = 0;
  for (size_t done = 0;; ++done) {
    while (next && queued < done + Ahead) hashNext();
    if (done == queued) break;
    const Pending p = ahead[done % Ahead];
    if (!seen.Find(p.node->text(), p.hash, sets)) {
      seen.Insert(p.node, p.hash);
    } else if (p.node->kind != LineKind::Separator) {
      list.Unlink(p.node);
      ++freed;
    }
  }
  return freed;
}

void SortLines(LineList& list, const LineOrder& order) {
  const int32_t count = list.count();
  LineNode* first = list.TakeChain();
  if (!first) return;
  LineNode* last = SortChain(first, order);
  list.AdoptChain(first, last, count);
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
