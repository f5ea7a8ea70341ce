// The collected lines: one doubly linked list of nodes kept in the list's arena, whose
// identity lasts while they are linked (the browser and the undo stack point at them).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/block_range.h"
#include "platform/charset.h"

namespace kestro {

enum class LineKind : uint8_t { Tagline = 1, Origin = 2, Separator = 3 };

constexpr size_t MaxLineText = 77;      // characters a line holds
constexpr size_t MaxCollectedText = 76; // what scanning and editing leave in it
// Bytes a node holds: 77 characters of a multi-byte set take more than 77 bytes. Cutting
// a text to its characters is the caller's, who knows the set.
constexpr size_t MaxNodeBytes = 255;

// At most `chars` characters of text in `set`, and no more whole ones than a node holds
// (characters of four bytes each would not all fit).
inline std::string_view CutForNode(Charset set, std::string_view text, size_t chars) {
  text = CutChars(set, text, chars);
  while (text.size() > MaxNodeBytes) text = CutChars(set, text, --chars);
  return text;
}

struct LineNode;

// A node's link to another node of its list, in 32 bits: the distance in nodes' steps of
// 16 bytes from the node that holds it, 0 for none (no node links to itself). Every node
// of a list lies in its arena's one range (platform/block_range.h), which is short enough.
// A link means where it stands, so it is never copied: `LineNode* n = node->next`.
class NodeLink {
 public:
  NodeLink() = default;
  NodeLink(const NodeLink&) = delete;
  NodeLink& operator=(const NodeLink& other) { return *this = other.get(); }
  NodeLink& operator=(LineNode* node);
  LineNode* get() const;
  operator LineNode*() const { return get(); }
  LineNode* operator->() const { return get(); }

 private:
  static constexpr uintptr_t Step = 16;
  uintptr_t Holder() const { return reinterpret_cast<uintptr_t>(this) & ~(Step - 1); }
  [[noreturn]] static void OutOfReach();
  int32_t steps_ = 0;
};

// 16 bytes: a million lines cost their text and little more. The text stands elsewhere
// in the arena; its place is kept as a 48-bit distance from the node.
struct alignas(16) LineNode {
  NodeLink prev;
  NodeLink next;
  LineKind kind : 2 = LineKind::Tagline;
  // The messages of an echo area the line was seen in, while the area is read: the
  // reading's own (SeenCounts), 0 in a node just made.
  uint8_t tally : 6 = 0;
  uint8_t length = 0;

  std::string_view text() const {
    uint64_t bits = 0;
    // Where a number's bytes are stored low byte first, the six are read at once (text()
    // is on every path that looks at lines); elsewhere byte by byte.
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&bits, where_, sizeof where_);
    } else {
      for (size_t i = sizeof where_; i-- > 0;) bits = (bits << 8) | where_[i];
    }
    // The 48 bits' sign: a text before its node.
    const int64_t distance = static_cast<int64_t>(bits << 16) >> 16;
    return {reinterpret_cast<const char*>(this) + distance, length};
  }

 private:
  friend class LineArena;
  uint8_t where_[6] = {};
};
static_assert(sizeof(LineNode) == 16);

inline LineNode* NodeLink::get() const {
  if (!steps_) return nullptr;
  return reinterpret_cast<LineNode*>(Holder() + static_cast<uintptr_t>(static_cast<intptr_t>(steps_) * intptr_t{Step}));
}

inline NodeLink& NodeLink::operator=(LineNode* node) {
  if (!node) {
    steps_ = 0;
    return *this;
  }
  const auto distance = static_cast<intptr_t>(reinterpret_cast<uintptr_t>(node) - Holder());
  const intptr_t steps = distance / intptr_t{Step};
  if (steps == 0 || steps != static_cast<int32_t>(steps)) OutOfReach();
  steps_ = static_cast<int32_t>(steps);
  return *this;
}

inline bool IsSeparator(const LineNode* node) { return node && node->kind == LineKind::Separator; }

// Nodes and texts in blocks of one range, nodes from a block's front and texts from its
// back so neither pads the other. Nothing is freed alone: an unlinked node's slot is taken
// by the next node made, a changed text takes a fresh slot, and Reset drops every block
// but the first.
class LineArena {
 public:
  LineArena() = default;
  LineArena(const LineArena&) = delete;
  LineArena& operator=(const LineArena&) = delete;

  // A node holding text (cut to MaxNodeBytes), unlinked.
  LineNode* Make(std::string_view text, LineKind kind);
  void SetText(LineNode* node, std::string_view text);
  // A node whose text stays where it is (a file's bytes kept for the run): no copy. Its
  // length is cut to MaxNodeBytes; the bytes must outlive the node.
  LineNode* MakeRef(std::string_view text, LineKind kind);
  void SetRef(LineNode* node, std::string_view text);
  void Recycle(LineNode* node);
  void Reset();

 private:
  char* Room(size_t nodeBytes, size_t textBytes);
  static void Place(LineNode* node, const char* text);

  BlockRange range_;
  char* first_ = nullptr;  // the first block, which Reset keeps
  char* front_ = nullptr;  // next node slot in the current block
  char* back_ = nullptr;   // end of the free room, where the next text ends
  LineNode* spare_ = nullptr;  // unlinked nodes, chained through next
};

class LineList {
 public:
  LineList() = default;
  ~LineList() = default;
  LineList(const LineList&) = delete;
  LineList& operator=(const LineList&) = delete;

  LineNode* head() const { return head_; }
  LineNode* tail() const { return tail_; }
  bool empty() const { return head_ == nullptr; }
  // Nodes linked, the separator counted once BuildList has added it.
  int32_t count() const { return count_; }

  LineNode* Append(std::string_view text, LineKind kind);
  // Links a new node in front of `at`; a null `at` appends.
  LineNode* InsertBefore(LineNode* at, std::string_view text, LineKind kind);
  LineNode* InsertAfter(LineNode* at, std::string_view text, LineKind kind);
  // Takes the node out of the list; its slot goes back to the arena.
  void Unlink(LineNode* node);
  // Takes the node out and keeps it (and its mark), to be linked again in front of `at`
  // (null: at the tail) with Relink.
  void Detach(LineNode* node);
  void Relink(LineNode* at, LineNode* node) { Link(at, node); }
  // Gives a linked node another text (cut to MaxNodeBytes); the node stays where it is.
  void SetText(LineNode* node, std::string_view text) {
    arena_.SetText(node, text);
    ++changes_;
  }
  // The same with bytes kept elsewhere (see LineArena::MakeRef).
  LineNode* InsertRefBefore(LineNode* at, std::string_view text, LineKind kind);
  void SetRef(LineNode* node, std::string_view text) {
    arena_.SetRef(node, text);
    ++changes_;
  }
  void Free();

  // Grows with every change to the nodes, their texts or their order.
  uint64_t changes() const { return changes_; }

  // Lines the user marked (Space); a node leaves the marks when it leaves the list.
  bool IsMarked(const LineNode* node) const { return !marked_.empty() && marked_.count(node) != 0; }
  void SetMarked(const LineNode* node, bool marked);
  size_t markedCount() const { return marked_.size(); }
  void ClearMarks() { marked_.clear(); }

  // For bulk relinking: the nodes leave as one null-terminated chain (the list is then
  // empty, the caller owns them) and come back as a chain whose links the list repairs.
  LineNode* TakeChain();
  void AdoptChain(LineNode* first);
  // The same for a chain whose prev links, last node and length the caller already knows.
  void AdoptChain(LineNode* first, LineNode* last, int32_t count);
  // A node made in the arena without being linked (for a chain to adopt).
  LineNode* Make(std::string_view text, LineKind kind) { return arena_.Make(text, kind); }

 private:
  LineNode* Link(LineNode* at, LineNode* node);

  LineArena arena_;
  LineNode* head_ = nullptr;
  LineNode* tail_ = nullptr;
  int32_t count_ = 0;
  uint64_t changes_ = 0;
  std::unordered_set<const LineNode*> marked_;
};

// Stable sort of a null-terminated chain by raw text (unsigned bytes; a prefix sorts
// first): the order a selection sort taking the first of equal texts gives, in n log n.
// The prev links are set on the way; returns the last node.
//
// A long sort tells `progress` now and then how many lines of how many have their place;
// when it answers false the sort stops, leaving the chain whole in no particular order.
using SortProgress = std::function<bool(size_t done, size_t total)>;
LineNode* SortChain(LineNode*& chain, const SortProgress& progress = {});

// Byte order of two texts, as the sorts and sorted insertion use it.
inline bool TextLess(std::string_view a, std::string_view b) { return a < b; }

// The order lines are sorted in: by their bytes (CP437's own order, kept exactly), or
// by their letters (LettersLess in same_line.h), each line read in its own set.
struct LineOrder {
  bool letters = false;
  LineSets sets;
  bool Less(std::string_view a, std::string_view b) const;
};
// The same sort in that order; by letters it is stable too.
LineNode* SortChain(LineNode*& chain, const LineOrder& order, const SortProgress& progress = {});

inline void UnlinkLine(LineList& list, LineNode* node) { list.Unlink(node); }
int32_t LinePosition(const LineNode* node);  // 1 plus the node's predecessors
// Links a new node in text order among the nodes of its kind.
LineNode* InsertSorted(LineList& list, std::string_view text, LineKind kind, const LineOrder& order = {});
// The same, also giving the new node's position, which the walk finds on its way.
LineNode* InsertSorted(LineList& list, std::string_view text, LineKind kind, int32_t& position,
                       const LineOrder& order = {});
// Moves a linked node to its text's place among the nodes of its kind; the node stays
// itself (its text, its mark).
void MoveSorted(LineList& list, LineNode* node, int32_t& position, const LineOrder& order = {});

}  // namespace kestro
