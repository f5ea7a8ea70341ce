// Finding a typed text in the lines: letters folded as the comparison key folds them
// (case, accents, Ё as Е), blanks and punctuation compared as typed; and the walk over
// the list that finds the next line holding it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lines/line_list.h"
#include "platform/charset.h"

namespace kestro {

// A character as the search compares it: one or two characters (ß is SS, æ is AE).
struct FoldedChar {
  std::array<char32_t, 2> units{};
  uint8_t count = 1;
};
FoldedChar FoldForSearch(char32_t ch);

// Where a match stands in a line's bytes: [begin, end), whole characters.
struct ByteSpan {
  size_t begin = 0;
  size_t end = 0;
};

// A few bytes, each repeated over sixteen lanes for the compares that look at sixteen
// bytes at once.
struct ByteSet {
  std::vector<std::array<unsigned char, 16>> lanes;
  void Add(unsigned char b) { lanes.emplace_back().fill(b); }
  bool empty() const { return lanes.empty(); }
  size_t size() const { return lanes.size(); }
};

class TextMatcher {
 public:
  // The text as typed; an empty text matches nothing.
  explicit TextMatcher(std::u32string_view text);

  bool empty() const { return needle_.empty(); }
  // The first place in `line` (bytes in `set`) that holds the text.
  std::optional<ByteSpan> Find(std::string_view line, Charset set) const { return Find(line, set, PlanFor(set)); }
  bool Matches(std::string_view line, Charset set) const { return Find(line, set).has_value(); }

  // How the text is looked for in one set's bytes, made when the set is first met.
  struct Plan {
    // Bytes that may begin a match (lead bytes only in UTF-8).
    std::array<bool, 256> starts{};
    // UTF-8: the two-byte characters (U+0080 to U+07FF) that may begin one.
    std::array<bool, 0x800> startsTwoByte{};
    // Where every byte is one unit of the fold (8-bit sets; ASCII in UTF-8): each byte's
    // unit, and the bytes that stand for the text's first and last unit.
    std::array<char32_t, 256> unit{};
    ByteSet firstBytes, lastBytes;
    bool tooManyBytes = false;  // then every place is compared
    // Bytes of two units that may be part of a match: a line holding one of them is
    // looked at character by character.
    std::array<bool, 256> wide{};
    bool anyWide = false;
    ByteSet wideBytes;
    // UTF-8: the last bytes of every character the first unit may come from (or of the
    // letter it begins with when decomposed), when they are few; empty, and the
    // characters are looked at one by one.
    ByteSet firstFinals;
    // Otherwise the ASCII bytes that may begin a match, beside every lead byte.
    ByteSet firstAscii;
    // UTF-8, where every character each unit of the text may come from takes the same
    // number of bytes (Cyrillic, Greek): a match is `fixedBytes` long, and the last bytes
    // of its first and last characters stand at these places, one of these bytes each
    // (a line with marks is looked at as above).
    size_t fixedBytes = 0;
    size_t firstFinalAt = 0, lastFinalAt = 0;
    ByteSet fixedFirstFinals, lastFinals;
  };
  const Plan& PlanFor(Charset set) const;
  std::optional<ByteSpan> Find(std::string_view line, Charset set, const Plan& plan) const;

 private:
  // Does the text run from the character at `pos`, leaving out the first `skip` units
  // of its fold? Gives the end of the match.
  std::optional<size_t> MatchAt(std::string_view line, Charset set, size_t pos, unsigned skip) const;
  std::optional<ByteSpan> FindByChars(std::string_view line, Charset set, const Plan& plan) const;
  // Found, nothing, or, when `watchWide`, a byte of two units in the line: then the line
  // is to be looked at by its characters.
  enum class ByBytes { Found, None, Wide };
  ByBytes FindByBytes(std::string_view line, const Plan& plan, bool watchWide, ByteSpan& found) const;
  std::optional<ByteSpan> FindUtf8(std::string_view line, const Plan& plan) const;
  std::optional<ByteSpan> FindFixedUtf8(std::string_view line, const Plan& plan) const;

  std::u32string needle_;  // folded
  mutable std::array<std::unique_ptr<Plan>, static_cast<size_t>(Charset::Utf8) + 1> plans_;
};

// The next line holding the text, from `from` (at list position `fromPosition`) on,
// down or up, leaving out `from` itself unless `includeFrom`; past the end it goes on
// from the other end, back to `from`. The separator is never found.
struct SearchHit {
  LineNode* node = nullptr;  // null: no line holds the text
  int32_t position = 0;
  bool wrapped = false;
};
SearchHit SearchLines(const LineList& list, LineNode* from, int32_t fromPosition, bool forward, bool includeFrom,
                      const TextMatcher& matcher, LineSets sets);

}  // namespace kestro
