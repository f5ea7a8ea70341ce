#include "lines/line_search.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "lines/same_line.h"
#include "platform/set_tables.h"
#include "platform/text_walk.h"

namespace kestro {

namespace {

// The comparison key's fold of one character, with what the key drops (blanks,
// punctuation, symbols) kept as it is.
// The combining marks the comparison key drops: a decomposed letter is found as its
// composed form.
bool IsCombiningMark(char32_t ch) {
  return (ch >= 0x300 && ch <= 0x36F) || (ch >= 0x1AB0 && ch <= 0x1AFF) || (ch >= 0x1DC0 && ch <= 0x1DFF) ||
         (ch >= 0x20D0 && ch <= 0x20FF) || (ch >= 0xFE20 && ch <= 0xFE2F);
}

FoldedChar FoldSlow(char32_t ch) {
  // The no-break space looks like a blank and is typed as one.
  if (ch == 0xA0) return {{U' ', 0}, 1};
  if (IsCombiningMark(ch)) return {{0, 0}, 0};
  std::string key;
  AppendKeyChar(key, ch);
  if (key.empty()) return {{ch, 0}, 1};
  FoldedChar f{{0, 0}, 0};
  TextWalk walk(key, Charset::Utf8);
  for (WalkChar c; f.count < 2 && walk.Next(c);) f.units[f.count++] = c.ch;
  return f;
}

// Latin, Greek and Cyrillic: every letter the key folds lies below this.
constexpr char32_t TableEnd = 0x530;

const std::vector<FoldedChar>& LowFolds() {
  static const std::vector<FoldedChar> table = [] {
    std::vector<FoldedChar> t(TableEnd);
    for (char32_t c = 0; c < TableEnd; ++c) t[c] = FoldSlow(c);
    return t;
  }();
  return table;
}

// Nodes the walk asks for ahead of the one it looks at.
constexpr int PrefetchDistance = 8;

// Each byte of an 8-bit set, as the walk reads it, folded.
using ByteFolds = std::array<FoldedChar, 256>;
const ByteFolds& FoldsOf(Charset set) {
  static SetTables<ByteFolds> tables;
  return tables.Of(set, [](Charset cs) {
    ByteFolds t{};
    if (!IsMultiByte(cs))
      for (size_t b = 0; b < 256; ++b) t[b] = FoldForSearch(UnicodeOf(ByteChars(cs)[b], cs));
    return t;
  });
}

}  // namespace

FoldedChar FoldForSearch(char32_t ch) { return ch < TableEnd ? LowFolds()[ch] : FoldSlow(ch); }

TextMatcher::TextMatcher(std::u32string_view text) {
  // Read as the lines are: a letter typed with its marks is the composed letter.
  const std::string typed = Encode(Charset::Utf8, text);
  TextWalk walk(typed, Charset::Utf8);
  for (WalkChar c; walk.Next(c);) {
    const FoldedChar f = FoldForSearch(c.ch);
    for (uint8_t k = 0; k < f.count; ++k) needle_ += f.units[k];
  }
}

namespace {

constexpr char32_t NoUnit = 0xFFFFFFFF;
constexpr size_t Lanes = 16;
// Sixteen bytes compared at once: the compilers make vector instructions of it.
using Bytes16 = unsigned char __attribute__((vector_size(Lanes)));
constexpr uint64_t HighBits = 0x8080808080808080ull;

// Does any byte of text have its entry set? Only bytes past ASCII can: the words of
// plain ASCII are passed over eight bytes at a time.
bool AnyHighByteIn(std::string_view text, const std::array<bool, 256>& table) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (!(w & HighBits)) continue;
    for (size_t k = 0; k < 8; ++k)
      if (table[p[i + k]]) return true;
  }
  for (; i < n; ++i)
    if (table[p[i]]) return true;
  return false;
}

// The first byte past ASCII, or npos.
size_t FirstHighByte(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (w & HighBits) break;
  }
  for (; i < n; ++i)
    if (p[i] & 0x80) return i;
  return std::string_view::npos;
}

// The characters from U+0800 on that fold to something else than themselves (Latin and
// Greek with their marks, full-width letters): few, found once.
const std::vector<std::pair<char32_t, FoldedChar>>& HighFolds() {
  static const auto list = [] {
    std::vector<std::pair<char32_t, FoldedChar>> l;
    for (char32_t c = 0x800; c < 0x10000; ++c) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      const FoldedChar f = FoldForSearch(c);
      if (f.count != 1 || f.units[0] != c) l.emplace_back(c, f);
    }
    return l;
  }();
  return list;
}

unsigned char LastUtf8Byte(char32_t c) {
  std::string bytes;
  EncodeChar(Charset::Utf8, c, bytes);
  return static_cast<unsigned char>(bytes.back());
}

size_t Utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// Every character a unit of the fold may come from in UTF-8: their lengths and last bytes.
struct UnitSources {
  uint8_t length = 0;
  bool sameLength = true;
  bool partOfTwo = false;  // some character folds to it and another unit
  std::array<bool, 256> finals{};
};

const std::unordered_map<char32_t, UnitSources>& SourcesOfUnits() {
  static const auto map = [] {
    std::unordered_map<char32_t, UnitSources> m;
    auto add = [&m](char32_t c, const FoldedChar& f) {
      for (uint8_t k = 0; k < f.count; ++k) {
        UnitSources& u = m[f.units[k]];
        const auto length = static_cast<uint8_t>(Utf8Length(c));
        if (u.length && u.length != length) u.sameLength = false;
        u.length = length;
        u.partOfTwo = u.partOfTwo || f.count == 2;
        u.finals[LastUtf8Byte(c)] = true;
      }
    };
    for (char32_t c = 0; c < 0x800; ++c) add(c, FoldForSearch(c));
    for (const auto& [c, f] : HighFolds()) add(c, f);
    return m;
  }();
  return map;
}

// Which of the sixteen bytes at q are one of `values`: lanes of FFh and 0.
inline Bytes16 AnyOf(const unsigned char* q, const ByteSet& values) {
  Bytes16 v, hit{};
  std::memcpy(&v, q, Lanes);
  for (const auto& lanes : values.lanes) {
    Bytes16 b;
    std::memcpy(&b, lanes.data(), Lanes);
    hit |= reinterpret_cast<Bytes16>(v == b);
  }
  return hit;
}

inline bool AnyLane(const Bytes16& v) {
  uint64_t halves[2];
  std::memcpy(halves, &v, Lanes);
  return (halves[0] | halves[1]) != 0;
}

}  // namespace

const TextMatcher::Plan& TextMatcher::PlanFor(Charset set) const {
  auto& slot = plans_[static_cast<size_t>(set)];
  if (slot) return *slot;
  auto plan = std::make_unique<Plan>();
  const char32_t first = needle_.empty() ? 0 : needle_[0];
  auto holdsFirst = [first](const FoldedChar& f) { return f.units[0] == first || (f.count == 2 && f.units[1] == first); };
  // A character of two units can be part of a match only with both units inside it, or
  // with its second unit beginning it, or its first unit ending it.
  auto mayBePartOf = [this](const FoldedChar& f) {
    if (f.count != 2 || needle_.empty()) return false;
    const char32_t pair[2] = {f.units[0], f.units[1]};
    return needle_.find(std::u32string_view(pair, 2)) != std::u32string::npos || needle_.front() == f.units[1] ||
           needle_.back() == f.units[0];
  };
  const bool multiByte = IsMultiByte(set);
  for (size_t b = 0; b < 256; ++b) {
    // In UTF-8 only ASCII bytes are characters of their own.
    const FoldedChar f = multiByte ? (b < 0x80 ? FoldForSearch(static_cast<char32_t>(b)) : FoldedChar{{NoUnit, 0}, 1})
                                   : FoldsOf(set)[b];
    plan->starts[b] = holdsFirst(f);
    plan->unit[b] = f.count == 1 ? f.units[0] : NoUnit;
    plan->wide[b] = mayBePartOf(f);
    plan->anyWide = plan->anyWide || plan->wide[b];
    if (plan->wide[b]) plan->wideBytes.Add(static_cast<unsigned char>(b));
  }
  if (multiByte) {
    // A two-byte character's lead byte may begin a match when one of its 64 characters
    // does; longer characters are looked at one by one.
    for (char32_t c = 0x80; c < 0x800; ++c) {
      plan->startsTwoByte[c] = holdsFirst(FoldForSearch(c));
      if (plan->startsTwoByte[c]) plan->starts[0xC0 | (c >> 6)] = true;
    }
    for (size_t b = 0xE0; b <= 0xF4; ++b) plan->starts[b] = true;
    std::array<bool, 256> finals{};
    bool few = !needle_.empty();
    // A character may also come decomposed: its letter first, then the marks.
    const auto source = [&](char32_t c) {
      finals[LastUtf8Byte(c)] = true;
      const char32_t base = DecompositionStart(c);
      if (base == c) return;
      finals[LastUtf8Byte(base)] = true;
      if (base < 0x80) plan->starts[base] = true;
    };
    for (char32_t c = 0; c < 0x800; ++c)
      if (holdsFirst(FoldForSearch(c))) source(c);
    for (const auto& [c, f] : HighFolds())
      if (holdsFirst(f)) source(c);
    if (first >= 0x800 && first <= 0x10FFFF && !(first >= 0xD800 && first <= 0xDFFF)) source(first);
    for (size_t b = 0; b < 256 && few; ++b)
      if (finals[b]) plan->firstFinals.Add(static_cast<unsigned char>(b));
    if (plan->firstFinals.size() > 16) plan->firstFinals = {};
    for (size_t b = 0; b < 0x80; ++b)
      if (plan->starts[b]) plan->firstAscii.Add(static_cast<unsigned char>(b));
    // A unit from U+0800 on that nothing else folds to comes only from itself.
    const auto& sources = SourcesOfUnits();
    std::vector<UnitSources> units;
    for (const char32_t u : needle_) {
      const auto it = sources.find(u);
      if (it != sources.end()) {
        units.push_back(it->second);
      } else if (u >= 0x800 && u <= 0x10FFFF && !(u >= 0xD800 && u <= 0xDFFF)) {
        UnitSources own;
        own.length = static_cast<uint8_t>(Utf8Length(u));
        own.finals[LastUtf8Byte(u)] = true;
        units.push_back(own);
      } else {
        units.clear();
        break;
      }
    }
    bool fixed = !units.empty();
    for (const UnitSources& u : units) fixed = fixed && u.sameLength && !u.partOfTwo;
    auto list = [](const std::array<bool, 256>& t) {
      ByteSet l;
      for (size_t b = 0; b < 256; ++b)
        if (t[b]) l.Add(static_cast<unsigned char>(b));
      return l;
    };
    if (fixed) {
      ByteSet firsts = list(units.front().finals), lasts = list(units.back().finals);
      if (firsts.size() <= 16 && lasts.size() <= 16) {
        for (const UnitSources& u : units) plan->fixedBytes += u.length;
        plan->firstFinalAt = units.front().length - 1u;
        plan->lastFinalAt = plan->fixedBytes - 1;
        plan->fixedFirstFinals = std::move(firsts);
        plan->lastFinals = std::move(lasts);
      }
    }
  }
  if (!needle_.empty()) {
    for (size_t b = 0; b < 256; ++b) {
      if (plan->unit[b] == needle_.front()) plan->firstBytes.Add(static_cast<unsigned char>(b));
      if (plan->unit[b] == needle_.back()) plan->lastBytes.Add(static_cast<unsigned char>(b));
    }
    // Beyond this many compares a plain walk is as quick.
    constexpr size_t MostBytes = 16;
    plan->tooManyBytes = plan->firstBytes.size() > MostBytes || plan->lastBytes.size() > MostBytes;
  }
  slot = std::move(plan);
  return *slot;
}

std::optional<size_t> TextMatcher::MatchAt(std::string_view line, Charset set, size_t pos, unsigned skip) const {
  size_t k = 0;
  // Units of one character against the text's; the end of the match once all are met.
  const auto meets = [&](const FoldedChar& f) {
    for (unsigned u = skip; u < f.count; ++u) {
      if (f.units[u] != needle_[k]) return -1;
      if (++k == needle_.size()) return 1;
    }
    skip = 0;
    return 0;
  };
  if (!IsMultiByte(set)) {
    const ByteFolds& bytes = FoldsOf(set);
    for (; pos < line.size(); ++pos)
      if (const int got = meets(bytes[static_cast<unsigned char>(line[pos])])) {
        if (got < 0) return std::nullopt;
        return pos + 1;
      }
    return std::nullopt;
  }
  TextWalk walk(line, set, pos);
  for (WalkChar c; walk.Next(c);)
    if (const int got = meets(FoldForSearch(c.ch))) {
      if (got < 0) return std::nullopt;
      return walk.pos();
    }
  return std::nullopt;
}

// Every byte one unit. Sixteen places at a time: a place may begin a match when its
// byte stands for the text's first unit and the byte m - 1 further on for its last; those
// few are then compared whole.
TextMatcher::ByBytes TextMatcher::FindByBytes(std::string_view line, const Plan& plan, bool watchWide,
                                              ByteSpan& found) const {
  const size_t n = line.size(), m = needle_.size();
  if (watchWide && (m > n || plan.tooManyBytes || plan.firstBytes.empty() || plan.lastBytes.empty()))
    return AnyHighByteIn(line, plan.wide) ? ByBytes::Wide : ByBytes::None;
  if (m > n) return ByBytes::None;
  const auto* p = reinterpret_cast<const unsigned char*>(line.data());
  auto matchesAt = [&](size_t s) {
    for (size_t k = 0; k < m; ++k)
      if (plan.unit[p[s + k]] != needle_[k]) return false;
    found = {s, s + m};
    return true;
  };
  if (plan.tooManyBytes) {
    for (size_t s = 0; s + m <= n; ++s)
      if (matchesAt(s)) return ByBytes::Found;
    return ByBytes::None;
  }
  // No byte stands for the first or the last unit (a Cyrillic text, an ASCII line).
  if (plan.firstBytes.empty() || plan.lastBytes.empty()) return ByBytes::None;
  const size_t lastStart = n - m;
  // The last block would read past the end of the text: it reads a copy with room behind.
  alignas(16) unsigned char tailCopy[2 * Lanes + MaxNodeBytes];
  for (size_t i = 0; i <= lastStart; i += Lanes) {
    const unsigned char* q = p + i;
    if (i + m - 1 + Lanes > n) {
      const size_t rest = n - i;
      std::memcpy(tailCopy, q, rest);
      std::memset(tailCopy + rest, 0, Lanes);
      q = tailCopy;
    }
    // The two reads together see every byte up to the last place a match could end, so a
    // match through a byte of two units is never missed, nor one left of the match found.
    if (watchWide && AnyLane(AnyOf(q, plan.wideBytes) | AnyOf(q + m - 1, plan.wideBytes))) return ByBytes::Wide;
    const Bytes16 both = AnyOf(q, plan.firstBytes) & AnyOf(q + m - 1, plan.lastBytes);
    if (!AnyLane(both)) continue;
    for (size_t k = 0; k < Lanes && i + k <= lastStart; ++k)
      if (both[k] && matchesAt(i + k)) return ByBytes::Found;
  }
  // A long text in a short line leaves bytes between the two reads.
  if (watchWide)
    for (size_t b = lastStart + Lanes; b + 1 < m; ++b)
      if (plan.wide[p[b]]) return ByBytes::Wide;
  return ByBytes::None;
}

// UTF-8 sixteen bytes at a time. Where the text's first unit comes from few characters,
// a byte that ends one of them marks a place to look at; otherwise every lead byte and
// the ASCII bytes that may begin a match do.
std::optional<ByteSpan> TextMatcher::FindUtf8(std::string_view line, const Plan& plan) const {
  const auto* p = reinterpret_cast<const unsigned char*>(line.data());
  const size_t n = line.size();
  const bool byFinals = !plan.firstFinals.empty();
  alignas(16) unsigned char tailCopy[2 * Lanes];
  for (size_t i = 0; i < n; i += Lanes) {
    const unsigned char* q = p + i;
    if (i + Lanes > n) {
      std::memcpy(tailCopy, q, n - i);
      std::memset(tailCopy + (n - i), 0, Lanes);
      q = tailCopy;
    }
    Bytes16 hit;
    if (byFinals) {
      hit = AnyOf(q, plan.firstFinals);
    } else {
      Bytes16 v;
      std::memcpy(&v, q, Lanes);
      hit = AnyOf(q, plan.firstAscii) | reinterpret_cast<Bytes16>(v >= 0xC0);
    }
    if (!AnyLane(hit)) continue;
    for (size_t k = 0; k < Lanes && i + k < n; ++k) {
      if (!hit[k]) continue;
      size_t start = i + k;
      if (byFinals) {
        // Back to the character's first byte: at most three continuation bytes before it.
        while (start > 0 && i + k - start < 3 && (p[start] & 0xC0) == 0x80) --start;
      }
      WalkChar at;
      TextWalk(line, Charset::Utf8, start).Next(at);
      if (byFinals && start + at.own != i + k + 1) continue;
      const FoldedChar f = FoldForSearch(at.ch);
      for (unsigned u = 0; u < f.count; ++u) {
        if (f.units[u] != needle_[0]) continue;
        if (const auto end = MatchAt(line, Charset::Utf8, start, u)) return ByteSpan{start, *end};
      }
    }
  }
  return std::nullopt;
}

// UTF-8 where a match has a fixed length: as FindByBytes, with the places of the first
// and the last character's last bytes.
std::optional<ByteSpan> TextMatcher::FindFixedUtf8(std::string_view line, const Plan& plan) const {
  const size_t n = line.size(), m = plan.fixedBytes;
  const auto* p = reinterpret_cast<const unsigned char*>(line.data());
  // A combining mark takes bytes and adds no unit: a line that may hold one is looked at
  // by its characters. Their lead bytes (and those of the blocks beyond U+0800 that hold
  // a few) tell.
  static const ByteSet markLeads = [] {
    ByteSet b;
    for (const int lead : {0xCC, 0xCD, 0xE1, 0xE2, 0xEF}) b.Add(static_cast<unsigned char>(lead));
    return b;
  }();
  auto maybeMark = [](unsigned char b) { return b == 0xCC || b == 0xCD || b == 0xE1 || b == 0xE2 || b == 0xEF; };
  if (m > n) return std::nullopt;
  const size_t lastStart = n - m;
  alignas(16) unsigned char tailCopy[2 * Lanes + MaxNodeBytes];
  size_t seen = 0;  // the bytes looked at for marks
  for (size_t i = 0; i <= lastStart; i += Lanes) {
    const unsigned char* q = p + i;
    if (i + plan.lastFinalAt + Lanes > n) {
      const size_t rest = n - i;
      std::memcpy(tailCopy, q, rest);
      std::memset(tailCopy + rest, 0, Lanes);
      q = tailCopy;
    }
    if (AnyLane(AnyOf(q, markLeads))) return FindUtf8(line, plan);
    seen = i + Lanes;
    const Bytes16 both = AnyOf(q + plan.firstFinalAt, plan.fixedFirstFinals) & AnyOf(q + plan.lastFinalAt, plan.lastFinals);
    if (!AnyLane(both)) continue;
    for (size_t k = 0; k < Lanes && i + k <= lastStart; ++k)
      if (both[k]) {
        if (const auto end = MatchAt(line, Charset::Utf8, i + k, 0)) {
          // Marks after the blocks looked at could begin a match further left.
          for (size_t b = seen; b < *end; ++b)
            if (maybeMark(p[b])) return FindUtf8(line, plan);
          return ByteSpan{i + k, *end};
        }
      }
  }
  for (size_t b = seen; b < n; ++b)
    if (maybeMark(p[b])) return FindUtf8(line, plan);
  return std::nullopt;
}

std::optional<ByteSpan> TextMatcher::FindByChars(std::string_view line, Charset set, const Plan& plan) const {
  const bool multiByte = IsMultiByte(set);
  const ByteFolds* bytes = multiByte ? nullptr : &FoldsOf(set);
  // The character at line[i], folded.
  const auto foldAt = [&](size_t i) {
    if (bytes) return (*bytes)[static_cast<unsigned char>(line[i])];
    WalkChar c;
    TextWalk(line, set, i).Next(c);
    return FoldForSearch(c.ch);
  };
  const auto* p = reinterpret_cast<const unsigned char*>(line.data());
  const size_t n = line.size();
  for (size_t i = 0; i < n; ++i) {
    const unsigned char b = p[i];
    if (!plan.starts[b]) continue;
    if (multiByte && b >= 0xC2 && b <= 0xDF && i + 1 < n && (p[i + 1] & 0xC0) == 0x80 &&
        !plan.startsTwoByte[((b & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu)]) {
      ++i;
      continue;
    }
    const FoldedChar fold = foldAt(i);
    for (unsigned u = 0; u < fold.count; ++u) {
      if (fold.units[u] != needle_[0]) continue;
      if (const auto end = MatchAt(line, set, i, u)) return ByteSpan{i, *end};
    }
  }
  return std::nullopt;
}

std::optional<ByteSpan> TextMatcher::Find(std::string_view line, Charset set, const Plan& plan) const {
  if (needle_.empty()) return std::nullopt;
  // A character of two units that no unit of the text is part of cannot be in a match:
  // where there is none of the others, bytes and units go one to one.
  if (IsMultiByte(set)) {
    if (!IsAscii(line)) return plan.fixedBytes ? FindFixedUtf8(line, plan) : FindUtf8(line, plan);
    ByteSpan span;
    return FindByBytes(line, plan, false, span) == ByBytes::Found ? std::optional(span) : std::nullopt;
  }
  ByteSpan span;
  const ByBytes got = FindByBytes(line, plan, plan.anyWide, span);
  if (got == ByBytes::Wide) return FindByChars(line, set, plan);
  return got == ByBytes::Found ? std::optional(span) : std::nullopt;
}

SearchHit SearchLines(const LineList& list, LineNode* from, int32_t fromPosition, bool forward, bool includeFrom,
                      const TextMatcher& matcher, LineSets sets) {
  if (!from || matcher.empty()) return {};
  const int step = forward ? 1 : -1;
  LineNode* n = from;
  int32_t position = fromPosition;
  if (!includeFrom) {
    n = forward ? n->next : n->prev;
    position += step;
  }
  bool wrapped = false;
  // Each line in its own set; a named set needs one plan only.
  const TextMatcher::Plan& plan = matcher.PlanFor(sets.set);
  const TextMatcher::Plan* const utf8 = sets.guessed ? &matcher.PlanFor(Charset::Utf8) : nullptr;
  // A guessed line: an ASCII one reads alike in both sets, and one whose first byte past
  // ASCII begins no UTF-8 character is in the fallback set. Any other is looked at both
  // ways before its set is asked for, as telling UTF-8 takes longer than finding nothing.
  auto holds = [&](std::string_view text) {
    if (!utf8) return matcher.Find(text, sets.set, plan).has_value();
    const size_t high = FirstHighByte(text);
    if (high == std::string_view::npos || !BeginsUtf8Char(text, high))
      return matcher.Find(text, sets.set, plan).has_value();
    const bool asUtf8 = matcher.Find(text, Charset::Utf8, *utf8).has_value();
    const bool asFallback = matcher.Find(text, sets.set, plan).has_value();
    if (asUtf8 == asFallback) return asUtf8;
    return sets.Of(text) == Charset::Utf8 ? asUtf8 : asFallback;
  };
  // Every node once: from `from` (or the one after it) round to the one before it (or
  // `from` itself). The walk is bound by memory, not by the matching: a second pointer
  // runs a few nodes ahead and asks for their texts early.
  auto after = [forward, &list](const LineNode* x) { return x ? (forward ? x->next : x->prev) : (forward ? list.head() : list.tail()); };
  const LineNode* ahead = n;
  for (int i = 0; i < PrefetchDistance && ahead; ++i) ahead = after(ahead);
  for (int32_t seen = 0; seen < list.count(); ++seen) {
    if (!n) {
      n = forward ? list.head() : list.tail();
      position = forward ? 1 : list.count();
      wrapped = true;
    }
    ahead = after(ahead);
    if (ahead) __builtin_prefetch(ahead->text().data());
    if (!IsSeparator(n) && holds(n->text())) return {n, position, wrapped};
    n = forward ? n->next : n->prev;
    position += step;
  }
  return {};
}

}  // namespace kestro
