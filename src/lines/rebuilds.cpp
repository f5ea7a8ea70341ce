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
  // The lines are taken in three steps a few lines apart, so that the waits for memory
  // overlap instead of coming one by one: a line's text is asked for, some lines later
  // its set and hash are made and its slot asked for, and some lines after that the
  // table is looked at.
  KeyTable seen;
  seen.Reserve(static_cast<size_t>(list.count()));
  constexpr size_t SlotAhead = 8, TextAhead = 8, Ring = 16;
  static_assert(SlotAhead + TextAhead <= Ring && (Ring & (Ring - 1)) == 0);
  struct Pending {
    LineNode* node;
    uint64_t hash;
    Charset set;
  };
  Pending ring[Ring];
  size_t asked = 0, hashed = 0;
  LineNode* next = list.tail();  // the next line to ask for; unlinking never changes a prev link before it
  int32_t freed = 0;
  for (size_t done = 0;; ++done) {
    for (; next && asked < done + SlotAhead + TextAhead; ++asked, next = next->prev) {
      __builtin_prefetch(next->text().data());
      ring[asked % Ring].node = next;
    }
    for (; hashed < asked && hashed < done + SlotAhead; ++hashed) {
      Pending& p = ring[hashed % Ring];
      const std::string_view text = p.node->text();
      p.hash = KeyHash(text, sets, p.set);
      seen.Prefetch(p.hash);
    }
    if (done == hashed) break;
    const Pending& p = ring[done % Ring];
    if (!seen.Find(p.node->text(), p.set, p.hash, sets)) {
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
