#include "lines/line_list.h"

#include "lines/same_line.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace kestro {

namespace {

// A message's few lines fit in the first block; bigger ones come when a list grows past it.
constexpr size_t FirstBlockBytes = 64 * 1024;
constexpr size_t BlockBytes = size_t{2} << 20;
constexpr size_t NodeBytes = sizeof(LineNode);

}  // namespace

void NodeLink::OutOfReach() {
  // Only a link between lists, or of a node to itself, gets here: a fault in the caller.
  std::fputs("kestro: a line was linked outside its list\n", stderr);
  std::abort();
}

char* LineArena::Room(size_t nodeBytes, size_t textBytes) {
  if (!front_ || static_cast<size_t>(back_ - front_) < nodeBytes + textBytes) {
    const size_t bytes = first_ ? BlockBytes : FirstBlockBytes;
    char* block = range_.Grow(bytes);
    if (!first_) first_ = block;
    front_ = block;
    back_ = block + bytes;
  }
  back_ -= textBytes;
  return back_;
}

void LineArena::Place(LineNode* node, const char* text) {
  const int64_t distance = text - reinterpret_cast<const char*>(node);
  // Heap addresses far enough apart to need more than 48 bits do not occur on the
  // machines this runs on; should they, failing is better than a wrong text.
  if (distance >= (int64_t{1} << 47) || distance < -(int64_t{1} << 47)) throw std::bad_alloc();
  const auto bits = static_cast<uint64_t>(distance);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(node->where_, &bits, sizeof node->where_);
  } else {
    for (size_t i = 0; i < sizeof node->where_; ++i) node->where_[i] = static_cast<uint8_t>(bits >> (8 * i));
  }
}

LineNode* LineArena::Make(std::string_view text, LineKind kind) {
  text = text.substr(0, MaxNodeBytes);
  LineNode* node = spare_;
  char* room;
  if (node) {
    spare_ = node->next;
    room = Room(0, text.size());
  } else {
    room = Room(NodeBytes, text.size());
    node = reinterpret_cast<LineNode*>(front_);
    front_ += NodeBytes;
  }
  node = new (node) LineNode();
  node->kind = kind;
  node->length = static_cast<uint8_t>(text.size());
  if (!text.empty()) std::memcpy(room, text.data(), text.size());
  Place(node, room);
  return node;
}

void LineArena::SetText(LineNode* node, std::string_view text) {
  text = text.substr(0, MaxNodeBytes);
  char* room = Room(0, text.size());
  if (!text.empty()) std::memcpy(room, text.data(), text.size());
  node->length = static_cast<uint8_t>(text.size());
  Place(node, room);
}

LineNode* LineArena::MakeRef(std::string_view text, LineKind kind) {
  LineNode* node = spare_;
  if (node) {
    spare_ = node->next;
  } else {
    Room(NodeBytes, 0);
    node = reinterpret_cast<LineNode*>(front_);
    front_ += NodeBytes;
  }
  node = new (node) LineNode();
  node->kind = kind;
  SetRef(node, text);
  return node;
}

void LineArena::SetRef(LineNode* node, std::string_view text) {
  node->length = static_cast<uint8_t>(std::min(text.size(), MaxNodeBytes));
  Place(node, text.data());
}

void LineArena::Recycle(LineNode* node) {
  node->prev = nullptr;
  node->next = spare_;
  spare_ = node;
}

void LineArena::Reset() {
  // The first block stays for the next list: a new run reuses it.
  range_.ShrinkTo(first_ ? FirstBlockBytes : 0);
  front_ = first_;
  back_ = first_ ? first_ + FirstBlockBytes : nullptr;
  spare_ = nullptr;
}

LineNode* LineList::Append(std::string_view text, LineKind kind) { return InsertBefore(nullptr, text, kind); }

LineNode* LineList::InsertBefore(LineNode* at, std::string_view text, LineKind kind) {
  return Link(at, arena_.Make(text, kind));
}

LineNode* LineList::InsertRefBefore(LineNode* at, std::string_view text, LineKind kind) {
  return Link(at, arena_.MakeRef(text, kind));
}

void LineList::SetMarked(const LineNode* node, bool marked) {
  if (marked) marked_.insert(node); else marked_.erase(node);
}

LineNode* LineList::Link(LineNode* at, LineNode* node) {
  ++count_;
  ++changes_;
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

LineNode* LineList::InsertAfter(LineNode* at, std::string_view text, LineKind kind) {
  return InsertBefore(at ? at->next : head_, text, kind);
}

void LineList::Unlink(LineNode* node) {
  if (!node || !head_) return;
  if (node->prev) node->prev->next = node->next; else head_ = node->next;
  if (node->next) node->next->prev = node->prev; else tail_ = node->prev;
  if (!marked_.empty()) marked_.erase(node);
  arena_.Recycle(node);
  --count_;
  ++changes_;
}

void LineList::Detach(LineNode* node) {
  if (!node || !head_) return;
  if (node->prev) node->prev->next = node->next; else head_ = node->next;
  if (node->next) node->next->prev = node->prev; else tail_ = node->prev;
  node->prev = node->next = nullptr;
  --count_;
  ++changes_;
}

void LineList::Free() {
  marked_.clear();
  ++changes_;
  arena_.Reset();
  head_ = tail_ = nullptr;
  count_ = 0;
}

LineNode* LineList::TakeChain() {
  LineNode* first = head_;
  head_ = tail_ = nullptr;
  count_ = 0;
  ++changes_;
  return first;
}

void LineList::AdoptChain(LineNode* first) {
  head_ = first;
  count_ = 0;
  LineNode* prev = nullptr;
  for (LineNode* n = first; n; n = n->next) {
    n->prev = prev;
    prev = n;
    ++count_;
  }
  tail_ = prev;
}

void LineList::AdoptChain(LineNode* first, LineNode* last, int32_t count) {
  head_ = first;
  tail_ = last;
  count_ = count;
}

int32_t LinePosition(const LineNode* node) {
  if (!node) return 0;
  int32_t position = 1;
  for (const LineNode* n = node->prev; n; n = n->prev) ++position;
  return position;
}

namespace {

// The node a text of that kind goes in front of (null: the tail), and the position it
// takes there.
LineNode* SortedPlace(const LineList& list, std::string_view text, LineKind kind, int32_t& position,
                      const LineOrder& order) {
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
    while (n && n->kind == kind && order.Less(n->text(), text)) {
      n = n->next;
      ++position;
    }
    at = n;
  }
  return at;
}

}  // namespace

bool LineOrder::Less(std::string_view a, std::string_view b) const {
  return letters ? LettersLess(a, sets.Of(a), b, sets.Of(b)) : TextLess(a, b);
}

LineNode* InsertSorted(LineList& list, std::string_view text, LineKind kind, int32_t& position, const LineOrder& order) {
  return list.InsertBefore(SortedPlace(list, text, kind, position, order), text, kind);
}

void MoveSorted(LineList& list, LineNode* node, int32_t& position, const LineOrder& order) {
  list.Detach(node);
  list.Relink(SortedPlace(list, node->text(), node->kind, position, order), node);
}

LineNode* InsertSorted(LineList& list, std::string_view text, LineKind kind, const LineOrder& order) {
  int32_t position = 0;
  return InsertSorted(list, text, kind, position, order);
}

namespace {

// A line as the sort sees it: seven bytes of its text from the current offset and how
// much of the text is left there (8: more than the seven), as one number whose order is
// byte order (zero-padded, a text that ends first sorts first); its node, which is only
// needed to link the list at the end; and where its text is, from the node, with the
// text's length, so that going on to the next bytes reads the text alone: the nodes are
// all over the arena by then, and asking each for its text would cost a second wait per
// line and pass. Twenty bytes: ten million lines sort in little more room than their
// nodes take.
#pragma pack(push, 4)
struct SortEntry {
  uint64_t key;
  uint64_t node;  // address in the low 48 bits, the text's length above
  int32_t text;   // from the node; NoDistance: the node has it
};
#pragma pack(pop)
static_assert(sizeof(SortEntry) == 20);

constexpr int32_t NoDistance = INT32_MIN;
constexpr uint64_t AddressBits = (uint64_t{1} << 48) - 1;
constexpr size_t KeyBytes = 7;
constexpr size_t SmallRun = 32;  // sorted by insertion: too few for counting passes

SortEntry MakeEntry(uint64_t key, LineNode* node, std::string_view text) {
  const auto at = reinterpret_cast<uintptr_t>(node);
  // As for a node's own text: addresses of more than 48 bits do not occur on the
  // machines this runs on, and failing is better than a wrong order.
  if (at >> 48) throw std::bad_alloc();
  const int64_t distance = reinterpret_cast<intptr_t>(text.data()) - static_cast<intptr_t>(at);
  const bool near = !text.empty() && distance > INT32_MIN && distance <= INT32_MAX;
  return SortEntry{key, at | (uint64_t{text.size()} << 48), near ? static_cast<int32_t>(distance) : NoDistance};
}

LineNode* NodeOf(const SortEntry& e) { return reinterpret_cast<LineNode*>(e.node & AddressBits); }

std::string_view TextOf(const SortEntry& e) {
  if (e.text == NoDistance) return NodeOf(e)->text();
  return {reinterpret_cast<const char*>(e.node & AddressBits) + e.text, static_cast<size_t>(e.node >> 48)};
}

const char* TextAt(const SortEntry& e, size_t offset) {
  const auto* node = reinterpret_cast<const char*>(e.node & AddressBits);
  return e.text == NoDistance ? node : node + e.text + offset;
}

uint64_t KeyAt(std::string_view text, size_t offset) {
  const size_t left = text.size() > offset ? text.size() - offset : 0;
  if (left > KeyBytes) {
    // Eight bytes are there to read; the eighth gives way to the count.
    uint64_t word;
    std::memcpy(&word, text.data() + offset, sizeof word);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    return (word & ~uint64_t{0xFF}) | (KeyBytes + 1);
  }
  unsigned char bytes[KeyBytes] = {};
  if (left) std::memcpy(bytes, text.data() + offset, left);
  uint64_t key = 0;
  for (size_t i = 0; i < KeyBytes; ++i) key = (key << 8) | bytes[i];
  return (key << 8) | left;
}

void LoadKeys(SortEntry* first, SortEntry* last, size_t offset) {
  // The texts are all over the arena by now: each is asked for a few lines ahead.
  constexpr ptrdiff_t Ahead = 12;
  for (SortEntry* e = first; e != last; ++e) {
    if (last - e > Ahead) __builtin_prefetch(TextAt(e[Ahead], offset));
    e->key = KeyAt(TextOf(*e), offset);
  }
}

// Byte order of two entries whose keys were read at `offset`: a tie on seven bytes that
// both texts go on from is settled by the rest of the texts.
bool EntryLess(const SortEntry& a, const SortEntry& b, size_t offset) {
  if (a.key != b.key) return a.key < b.key;
  if ((a.key & 0xFF) != KeyBytes + 1) return false;
  return TextOf(a).substr(offset + KeyBytes) < TextOf(b).substr(offset + KeyBytes);
}

// Whether every text of the run goes on from `offset` as the first one does.
bool SameRest(const SortEntry* first, const SortEntry* last, size_t offset) {
  const std::string_view rest = TextOf(*first).substr(offset);
  for (const SortEntry* e = first + 1; e != last; ++e) {
    const std::string_view text = TextOf(*e);
    if (text.size() - offset != rest.size() || std::memcmp(text.data() + offset, rest.data(), rest.size()) != 0) return false;
  }
  return true;
}

// How far a sort has come, told to its progress every Step lines.
struct SortTally {
  static constexpr size_t Step = 1 << 16;
  const SortProgress& progress;
  size_t total;
  size_t done = 0;
  size_t toldAt = 0;
  bool stopped = false;

  bool Going() {
    if (progress && !stopped) stopped = !progress(done, total);
    return !stopped;
  }
  void Placed(size_t lines) {
    done += lines;
    if (done - toldAt >= Step) {
      toldAt = done;
      Going();
    }
  }
};

// Stable: by text, then by place. A run this small has its texts in the cache once
// their keys are read, so ties are settled by comparing the texts, not by more passes.
void InsertionSort(SortEntry* first, SortEntry* last, size_t offset) {
  for (SortEntry* i = first + 1; i < last; ++i) {
    const SortEntry e = *i;
    SortEntry* j = i;
    for (; j > first && EntryLess(e, j[-1], offset); --j) *j = j[-1];
    *j = e;
  }
}

// Byte order in counting passes over the key's bytes, the last byte first, each pass
// stable, so equal texts keep their order; a pass that would move nothing (every key
// has the same byte there) is left out. A run that ties on its seven bytes and goes on
// is sorted again on the next seven: texts are read in passes and never compared whole,
// but in runs too small to count. `temp` has room for the run.
void SortRun(SortEntry* first, SortEntry* last, SortEntry* temp, size_t offset, SortTally& tally, bool looked = false) {
  const auto n = static_cast<size_t>(last - first);
  if (n >= SortTally::Step && !tally.Going()) return;
  if (n < SmallRun) {
    InsertionSort(first, last, offset);
    tally.Placed(n);
    return;
  }
  // The bytes where keys differ at all; only they are counted and passed over.
  uint64_t all = ~uint64_t{0}, any = 0;
  for (const SortEntry* e = first; e != last; ++e) {
    all &= e->key;
    any |= e->key;
  }
  const uint64_t differ = all ^ any;
  if (differ == 0 && (all & 0xFF) == KeyBytes + 1 && !looked) {
    // One text over and over (a tagline every message has) is already in order. Looked
    // for once in a run and its parts, so that no text is read whole more than once.
    if (SameRest(first, last, offset + KeyBytes)) {
      tally.Placed(n);
      return;
    }
    looked = true;
  }
  size_t bytes[8], passes = 0;
  for (size_t b = 0; b < 8; ++b)
    if ((differ >> (8 * b)) & 0xFF) bytes[passes++] = b;
  static thread_local uint32_t counts[8][256];
  std::memset(counts, 0, passes * sizeof counts[0]);
  for (const SortEntry* e = first; e != last; ++e)
    for (size_t p = 0; p < passes; ++p) ++counts[p][(e->key >> (8 * bytes[p])) & 0xFF];
  SortEntry* from = first;
  SortEntry* to = temp;
  for (size_t p = 0; p < passes; ++p) {
    const size_t b = bytes[p];
    uint32_t* c = counts[p];
    uint32_t at = 0;
    for (size_t v = 0; v < 256; ++v) {
      const uint32_t k = c[v];
      c[v] = at;
      at += k;
    }
    for (const SortEntry* e = from; e != from + n; ++e) to[c[(e->key >> (8 * b)) & 0xFF]++] = *e;
    std::swap(from, to);
  }
  if (from != first) std::memcpy(first, from, n * sizeof(SortEntry));
  for (SortEntry* run = first; run != last;) {
    SortEntry* end = run + 1;
    while (end != last && end->key == run->key) ++end;
    if ((run->key & 0xFF) == KeyBytes + 1 && end - run > 1) {
      LoadKeys(run, end, offset + KeyBytes);
      SortRun(run, end, temp, offset + KeyBytes, tally, looked);
    } else {
      tally.Placed(static_cast<size_t>(end - run));
    }
    if (tally.stopped) return;
    run = end;
  }
}

}  // namespace

LineNode* SortChain(LineNode*& chain, const SortProgress& progress) {
  // The entries are laid out by their first byte as they are made, each byte's share in
  // text order: the sort's spare room need only hold the largest share, not all lines.
  size_t counts[256] = {};
  size_t n = 0;
  for (LineNode* p = chain; p; p = p->next, ++n) {
    const std::string_view text = p->text();
    ++counts[text.empty() ? 0 : static_cast<unsigned char>(text[0])];
  }
  if (n == 0) return nullptr;
  const auto entries = std::make_unique_for_overwrite<SortEntry[]>(n);
  size_t starts[257] = {};
  size_t largest = 0;
  for (size_t v = 0; v < 256; ++v) {
    starts[v + 1] = starts[v] + counts[v];
    largest = std::max(largest, counts[v]);
  }
  size_t at[256];
  std::copy(starts, starts + 256, at);
  for (LineNode* p = chain; p; p = p->next) {
    const std::string_view text = p->text();
    const uint64_t key = KeyAt(text, 0);
    entries[at[key >> 56]++] = MakeEntry(key, p, text);
  }
  const auto temp = std::make_unique_for_overwrite<SortEntry[]>(largest >= SmallRun ? largest : 0);
  SortTally tally{progress, n};
  for (size_t v = 0; v < 256 && !tally.stopped; ++v)
    if (counts[v]) SortRun(&entries[starts[v]], &entries[starts[v + 1]], temp.get(), 0, tally);
  // The nodes are linked in their new order, each asked for a few lines ahead.
  constexpr size_t Ahead = 16;
  LineNode* prev = nullptr;
  for (size_t i = 0; i < n; ++i) {
    if (i + Ahead < n) __builtin_prefetch(NodeOf(entries[i + Ahead]), 1);
    LineNode* node = NodeOf(entries[i]);
    node->prev = prev;
    if (prev) prev->next = node;
    prev = node;
  }
  prev->next = nullptr;
  chain = NodeOf(entries[0]);
  return prev;
}

namespace {

// By letters: each line's first weights packed in a number, compared whole only on a tie.
LineNode* SortByLetters(LineNode*& chain, const LineOrder& order, const SortProgress& progress) {
  struct Entry {
    uint64_t head;
    LineNode* node;
    Charset set;
  };
  std::vector<Entry> entries;
  for (LineNode* n = chain; n; n = n->next) {
    const Charset set = order.sets.Of(n->text());
    entries.push_back({LettersHead(n->text(), set), n, set});
  }
  // Stopped, the chain is linked again as it came.
  if (!progress || progress(0, entries.size())) {
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
      if (a.head != b.head) return a.head < b.head;
      return LettersLess(a.node->text(), a.set, b.node->text(), b.set);
    });
    if (progress) progress(entries.size(), entries.size());
  }
  LineNode* prev = nullptr;
  for (const Entry& e : entries) {
    e.node->prev = prev;
    if (prev) prev->next = e.node;
    prev = e.node;
  }
  if (prev) prev->next = nullptr;
  chain = entries.empty() ? nullptr : entries.front().node;
  return prev;
}

}  // namespace

LineNode* SortChain(LineNode*& chain, const LineOrder& order, const SortProgress& progress) {
  return order.letters ? SortByLetters(chain, order, progress) : SortChain(chain, progress);
}

}  // namespace kestro
