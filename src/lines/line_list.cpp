#include "lines/line_list.h"

#include "platform/big_blocks.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace kestro {

namespace {

// A message's few lines fit in the first block, a small one from the heap; the big
// blocks come when a list grows past it.
constexpr size_t FirstBlockBytes = 64 * 1024;
constexpr size_t NodeBytes = sizeof(LineNode);

}  // namespace

LineArena::~LineArena() {
  for (char* b : blocks_) FreeBigBlock(b);
  std::free(first_);
}

char* LineArena::Room(size_t nodeBytes, size_t textBytes) {
  if (!front_ || static_cast<size_t>(back_ - front_) < nodeBytes + textBytes) {
    if (!first_) {
      first_ = static_cast<char*>(std::malloc(FirstBlockBytes));
      if (!first_) throw std::bad_alloc();
      front_ = first_;
      back_ = first_ + FirstBlockBytes;
    } else {
      blocks_.reserve(blocks_.size() + 1);  // so that the block cannot be lost
      char* block = static_cast<char*>(AllocateBigBlock());
      blocks_.push_back(block);
      front_ = block;
      back_ = block + BigBlockBytes;
    }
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
  for (size_t i = 0; i < sizeof node->where_; ++i) node->where_[i] = static_cast<uint8_t>(bits >> (8 * i));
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

void LineArena::Recycle(LineNode* node) {
  node->prev = nullptr;
  node->next = spare_;
  spare_ = node;
}

void LineArena::Reset() {
  // The first block stays for the next list: a new run reuses it.
  for (char* b : blocks_) FreeBigBlock(b);
  blocks_.clear();
  front_ = first_;
  back_ = first_ ? first_ + FirstBlockBytes : nullptr;
  spare_ = nullptr;
}

LineNode* LineList::Append(std::string_view text, LineKind kind) { return InsertBefore(nullptr, text, kind); }

LineNode* LineList::InsertBefore(LineNode* at, std::string_view text, LineKind kind) {
  LineNode* node = arena_.Make(text, kind);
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

LineNode* LineList::InsertAfter(LineNode* at, std::string_view text, LineKind kind) {
  return InsertBefore(at ? at->next : head_, text, kind);
}

void LineList::Unlink(LineNode* node) {
  if (!node || !head_) return;
  if (node->prev) node->prev->next = node->next; else head_ = node->next;
  if (node->next) node->next->prev = node->prev; else tail_ = node->prev;
  arena_.Recycle(node);
  --count_;
}

void LineList::Free() {
  arena_.Reset();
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

LineNode* InsertSorted(LineList& list, std::string_view text, LineKind kind, int32_t& position) {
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
    while (n && n->kind == kind && TextLess(n->text(), text)) {
      n = n->next;
      ++position;
    }
    at = n;
  }
  return list.InsertBefore(at, text, kind);
}

LineNode* InsertSorted(LineList& list, std::string_view text, LineKind kind) {
  int32_t position = 0;
  return InsertSorted(list, text, kind, position);
}

namespace {

constexpr size_t KeyBytes = 16;

// A line as the sort sees it: sixteen bytes of its text from the current offset as two
// big-endian numbers (zero-padded, so ordering by them agrees with byte order), how
// much of the text is left there (17: more than the sixteen), and its place in the chain.
struct SortEntry {
  uint64_t key;
  uint64_t key2;
  const char* text;
  LineNode* node;
  uint32_t index;
  uint8_t length;
  uint8_t rest;
};

void LoadKeys(SortEntry* first, SortEntry* last, size_t offset) {
  constexpr ptrdiff_t Ahead = 16;  // texts are all over the arena: ask for them early
  for (SortEntry* e = first; e != last; ++e) {
    if (last - e > Ahead) __builtin_prefetch(e[Ahead].text + offset);
    const size_t left = e->length > offset ? e->length - offset : 0;
    unsigned char bytes[KeyBytes] = {};
    if (left) std::memcpy(bytes, e->text + offset, std::min(left, KeyBytes));
    uint64_t key = 0, key2 = 0;
    for (size_t i = 0; i < 8; ++i) key = (key << 8) | bytes[i];
    for (size_t i = 8; i < KeyBytes; ++i) key2 = (key2 << 8) | bytes[i];
    e->key = key;
    e->key2 = key2;
    e->rest = static_cast<uint8_t>(std::min(left, KeyBytes + 1));
  }
}

// Byte order, sixteen bytes at a time: a run that ties on its sixteen bytes and goes on
// is sorted again on the next sixteen, so texts are read in passes and rarely compared
// whole. Equal texts keep their order by their index: the sort is stable.
void SortRange(SortEntry* first, SortEntry* last, size_t offset) {
  LoadKeys(first, last, offset);
  std::sort(first, last, [](const SortEntry& a, const SortEntry& b) {
    if (a.key != b.key) return a.key < b.key;
    if (a.key2 != b.key2) return a.key2 < b.key2;
    if (a.rest != b.rest) return a.rest < b.rest;  // a text that ends here is a prefix of the other
    return a.index < b.index;
  });
  for (SortEntry* run = first; run != last;) {
    SortEntry* end = run + 1;
    while (end != last && end->key == run->key && end->key2 == run->key2 && end->rest == run->rest) ++end;
    if (run->rest == KeyBytes + 1 && end - run > 1) SortRange(run, end, offset + KeyBytes);
    run = end;
  }
}

}  // namespace

LineNode* SortChain(LineNode*& chain) {
  std::vector<SortEntry> entries;
  uint32_t index = 0;
  for (LineNode* n = chain; n; n = n->next) {
    const std::string_view text = n->text();
    entries.push_back(SortEntry{0, 0, text.data(), n, index++, static_cast<uint8_t>(text.size()), 0});
  }
  // Stable: equal texts keep their order, as a selection sort taking the first
  // smallest would leave them.
  SortRange(entries.data(), entries.data() + entries.size(), 0);
  LineNode* prev = nullptr;
  for (const SortEntry& e : entries) {
    e.node->prev = prev;
    if (prev) prev->next = e.node;
    prev = e.node;
  }
  if (prev) prev->next = nullptr;
  chain = entries.empty() ? nullptr : entries.front().node;
  return prev;
}

}  // namespace kestro
