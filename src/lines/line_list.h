// The collected lines: one doubly linked list of separately allocated nodes, whose
// identity lasts while they are linked (the browser and the undo stack point at them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kestro {

enum class LineKind : uint8_t { Tagline = 1, Origin = 2, Separator = 0xFF };

constexpr size_t MaxLineText = 77;      // what a node holds
constexpr size_t MaxCollectedText = 76; // what scanning and editing leave in it

struct LineNode {
  std::string text;
  LineKind kind = LineKind::Tagline;
  LineNode* prev = nullptr;
  LineNode* next = nullptr;
};

inline bool IsSeparator(const LineNode* node) { return node && node->kind == LineKind::Separator; }

// Owns its nodes; frees them all when it goes.
class LineList {
 public:
  LineList() = default;
  ~LineList() { Free(); }
  LineList(const LineList&) = delete;
  LineList& operator=(const LineList&) = delete;

  LineNode* head() const { return head_; }
  LineNode* tail() const { return tail_; }
  bool empty() const { return head_ == nullptr; }
  // Nodes linked, the separator counted once BuildList has added it.
  int32_t count() const { return count_; }

  LineNode* Append(std::string text, LineKind kind);
  // Links a new node in front of `at`; a null `at` appends.
  LineNode* InsertBefore(LineNode* at, std::string text, LineKind kind);
  LineNode* InsertAfter(LineNode* at, std::string text, LineKind kind);
  // Takes the node out of the list and frees it.
  void Unlink(LineNode* node);
  void Free();

  // For bulk relinking: the nodes leave as one null-terminated chain (the list is then
  // empty, the caller owns them) and come back as a chain whose links the list repairs.
  LineNode* TakeChain();
  void AdoptChain(LineNode* first);

 private:
  LineNode* head_ = nullptr;
  LineNode* tail_ = nullptr;
  int32_t count_ = 0;
};

// Stable sort of a null-terminated chain by raw text (unsigned bytes; a prefix sorts
// first): the order a selection sort taking the first of equal texts gives, in n log n.
void SortChain(LineNode*& chain);

// Byte order of two texts, as the sorts and sorted insertion use it.
inline bool TextLess(const std::string& a, const std::string& b) { return a < b; }

inline void UnlinkLine(LineList& list, LineNode* node) { list.Unlink(node); }
int32_t LinePosition(const LineNode* node);  // 1 plus the node's predecessors
// Links a new node in text order among the nodes of its kind.
LineNode* InsertSorted(LineList& list, std::string text, LineKind kind);
// The same, also giving the new node's position, which the walk finds on its way.
LineNode* InsertSorted(LineList& list, std::string text, LineKind kind, int32_t& position);

}  // namespace kestro
