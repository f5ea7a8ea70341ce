// In how many messages of an echo area each collected line was seen, by the line's
// comparison key, so that a line keeps its count through undo and the list's rebuilds.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "lines/line_list.h"
#include "platform/charset.h"

namespace kestro {

class SeenCounts {
 public:
  // The line `text` (in `set`) is in message number `message` (1 on): each message counts
  // once. `lossy`: the first time seen, letters the set lacks became "?" in it.
  void See(std::string_view text, Charset set, uint32_t message, bool lossy);
  // 0 for a line of no message (typed in, or edited since).
  uint32_t Count(std::string_view text, Charset set) const;
  bool Lossy(std::string_view text, Charset set) const;
  bool empty() const { return entries_.empty(); }
  void Clear() { entries_.clear(); }

 private:
  struct Entry {
    uint32_t count = 0;
    uint32_t lastMessage = 0;
    bool lossy = false;
  };
  std::unordered_map<uint64_t, Entry> entries_;
};

// Taglines and origins each ordered by their counts, most first; equal counts keep their
// order. The separator stays between them.
void SortBySeen(LineList& list, const SeenCounts& seen, Charset set);

}  // namespace kestro
