#include "lines/scanning.h"

#include <algorithm>
#include <cstring>

#include "lines/comparison_key.h"
#include "lines/same_line.h"
#include "platform/text_walk.h"

namespace kestro {

namespace {
constexpr size_t ScanWidth = 77;  // characters of a message line that are looked at
}

const std::string& Prefix::Fold(Charset set) const {
  const auto s = static_cast<size_t>(set);
  folded_[s] = FoldPrefix(text_, set);
  made_[s] = true;
  return folded_[s];
}

void AddPrefix(PrefixList& list, std::string_view prefix) { list.emplace_back(prefix); }

void FreePrefixes(PrefixList& list) { list.clear(); }

namespace {

// An ASCII prefix against a UTF-8 line whose bytes up to the prefix's end are ASCII,
// each with no mark after it (an ASCII byte after it, or the line's end): there the walk
// reads byte for byte, and the bytes alone answer. Past ASCII in the line rules the
// prefix out as well. Anything else is left to the walk.
enum class ByBytes { Matched, Not, Undecided };

ByBytes MatchAsciiPrefix(std::string_view line, std::string_view prefix) {
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (static_cast<unsigned char>(prefix[i]) >= 0x80) return ByBytes::Undecided;
    if (i == line.size() || static_cast<unsigned char>(line[i]) >= 0x80) return ByBytes::Not;
    if (i + 1 < line.size() && static_cast<unsigned char>(line[i + 1]) >= 0x80) return ByBytes::Undecided;
    const char b = line[i];
    if ((b >= 'a' && b <= 'z' ? static_cast<char>(b - 0x20) : b) != prefix[i]) return ByBytes::Not;
  }
  // The whole prefix, and something after it.
  return prefix.size() < line.size() ? ByBytes::Matched : ByBytes::Not;
}

// Length in bytes of the first prefix the line begins with (compared folded, by the
// line's own set), or 0.
size_t MatchedPrefixLength(std::string_view line, const PrefixList& list, Charset set) {
  if (!IsMultiByte(set)) {
    const auto& fold = PrefixFoldTable(set);
    for (const Prefix& entry : list) {
      const std::string& prefix = entry.FoldedFor(set);
      if (prefix.size() >= line.size()) continue;
      size_t i = 0;
      while (i < prefix.size() && fold[static_cast<unsigned char>(line[i])] == static_cast<unsigned char>(prefix[i])) ++i;
      if (i == prefix.size()) return i;
    }
    return 0;
  }
  for (const Prefix& entry : list) {
    const std::string_view prefix = entry.FoldedFor(set);
    if (prefix.empty()) continue;
    const ByBytes bytes = MatchAsciiPrefix(line, prefix);
    if (bytes == ByBytes::Matched) return prefix.size();
    if (bytes == ByBytes::Not) continue;
    // The line's characters as the walk reads them, folded as the prefix was.
    TextWalk walk(line, set);
    size_t k = 0;  // in the prefix
    std::string folded;
    // A letter past ASCII folds within its own script, never into ASCII: its first byte
    // tells, before the walk reads it.
    const auto pastAscii = [&] { return walk.pos() < line.size() && static_cast<unsigned char>(line[walk.pos()]) >= 0x80; };
    for (WalkChar c; k < prefix.size() && !(pastAscii() && static_cast<unsigned char>(prefix[k]) < 0x80) && walk.Next(c);) {
      if (c.ch < 0x80) {
        const char up = c.ch >= 'a' && c.ch <= 'z' ? static_cast<char>(c.ch - 0x20) : static_cast<char>(c.ch);
        if (prefix[k] != up) break;
        ++k;
        continue;
      }
      folded.clear();
      AppendPrefixFold(folded, c, set);
      if (prefix.substr(k, folded.size()) != folded) break;
      k += folded.size();
    }
    // The whole prefix, and something after it: a line that is only the prefix is none.
    if (k == prefix.size() && walk.pos() < line.size()) return walk.pos();
  }
  return 0;
}

// The line with `cut` characters and then its leading spaces removed, never the last one.
std::string_view AfterPrefix(std::string_view line, size_t cut) {
  while (cut + 1 < line.size() && line[cut] == ' ') ++cut;
  return line.substr(cut);
}

}  // namespace

namespace {

// What CleanOrigin leaves of a text, as a view of it.
std::string_view CleanedOrigin(std::string_view text) {
  const size_t paren = text.rfind('(');
  if (paren == std::string_view::npos) return text;
  if (paren == 0) return {};
  size_t end = paren;
  while (end > 0 && text[end - 1] == ' ') --end;
  if (end == 0) return text;  // only spaces before the "(": left as it was
  return text.substr(0, end);
}

}  // namespace

void CleanOrigin(std::string& text) { text.resize(CleanedOrigin(text).size()); }

namespace {

void LookUpOldest(LineStore& store, const ScanRules& rules) {
  const LineAhead& a = store.ahead[store.aheadFirst];
  store.aheadFirst = (store.aheadFirst + 1) % store.ahead.size();
  --store.aheadCount;
  const std::string_view text(a.text.data(), a.length);
  if (store.scannedKeys.Find(text, a.set, a.hash, rules.sets())) return;
  store.scannedKeys.Insert(store.lineList.Append(text, a.kind), a.hash);
}

}  // namespace

void LookUpLinesAhead(LineStore& store, const ScanRules& rules) {
  while (store.aheadCount) LookUpOldest(store, rules);
}

namespace {

// Under the in-memory check, whether a line is looked up in the table as it comes or a
// few lines later (ScanLineAhead).
enum class LookUp { Now, Later };

// A text already within MaxLineText characters: only the node's bytes can still cut it.
// Gives the node the text went to (the one already holding its key, under the in-memory
// check) and whether it was appended.
LineNode* AddCut(LineStore& store, const ScanRules& rules, Charset set, std::string_view text, LineKind kind,
                 LookUp lookUp, bool& appended) {
  appended = false;
  if (text.size() > MaxNodeBytes) text = CutForNode(set, text, MaxLineText);
  if (rules.dedupeMem) {
    // While scanning the list only grows, so the lines seen so far are the list's lines.
    // Each is keyed in its own set.
    Charset keySet = rules.charset;
    const uint64_t hash = KeyHash(text, rules.sets(), keySet);
    if (lookUp == LookUp::Later) {
      if (store.aheadCount == store.ahead.size()) LookUpOldest(store, rules);
      LineAhead& a = store.ahead[(store.aheadFirst + store.aheadCount++) % store.ahead.size()];
      a.hash = hash;
      a.set = keySet;
      a.kind = kind;
      a.length = static_cast<uint8_t>(text.size());
      std::memcpy(a.text.data(), text.data(), text.size());
      store.scannedKeys.Prefetch(hash);
      appended = true;  // as far as the caller can know
      return nullptr;
    }
    LookUpLinesAhead(store, rules);  // lines read before this one come first
    if (LineNode* same = store.scannedKeys.Find(text, keySet, hash, rules.sets())) return same;
    LineNode* node = store.lineList.Append(text, kind);
    store.scannedKeys.Insert(node, hash);
    appended = true;
    return node;
  }
  appended = true;
  return store.lineList.Append(text, kind);
}

LineNode* AddCut(LineStore& store, const ScanRules& rules, Charset set, std::string_view text, LineKind kind,
                 LookUp lookUp) {
  bool appended = false;
  return AddCut(store, rules, set, text, kind, lookUp, appended);
}

}  // namespace

bool AddLine(LineStore& store, const ScanRules& rules, std::string_view text, LineKind kind) {
  // The message's own bytes are kept, so that a line saved unchanged is the line read.
  const Charset set = ScanSetOf(rules, text);
  bool appended = false;
  AddCut(store, rules, set, CutChars(set, text, MaxLineText), kind, LookUp::Now, appended);
  return appended;
}

namespace {

// A set of one byte a character: the first 77 bytes of a line are all that is looked at.
LineNode* ScanBytes(LineStore& store, const ScanRules& rules, Charset set, std::string_view message, LookUp lookUp) {
  const std::string_view line = message.substr(0, ScanWidth);
  // Most message lines are neither kind: they are looked at without being copied.
  if (!rules.onlyOrigin) {
    const size_t length = rules.anyLineTag ? 0 : MatchedPrefixLength(line, store.taglinePrefixes, set);
    if (rules.anyLineTag || length) {
      const std::string_view text = rules.anyLineTag ? line : AfterPrefix(line, length);
      return AddCut(store, rules, set, text.substr(0, MaxCollectedText), LineKind::Tagline, lookUp);
    }
  }
  if (!rules.onlyTag) {
    const size_t length = rules.anyLineOrigin ? 0 : MatchedPrefixLength(line, store.originPrefixes, set);
    if (rules.anyLineOrigin || length) {
      const std::string_view text = CleanedOrigin(rules.anyLineOrigin ? line : AfterPrefix(line, length));
      if (text.empty()) return nullptr;
      return AddCut(store, rules, set, text.substr(0, MaxCollectedText), LineKind::Origin, lookUp);
    }
  }
  return nullptr;
}

// UTF-8: a line is cut by characters only once it is known to be kept, unless the guess
// already walked its first characters (`cut`, their bytes). A prefix is matched on the
// bytes, and matched again on the cut line when the cut could change it.
LineNode* ScanUtf8(LineStore& store, const ScanRules& rules, Charset set, std::string_view message, LookUp lookUp,
                   size_t cut = std::string_view::npos) {
  std::string_view line = message.substr(0, cut);
  // Most lines are looked at as bytes alone; a kept one is walked by its characters once.
  const auto matched = [&](const PrefixList& prefixes, bool anyLine) -> size_t {
    if (anyLine) {
      line = CutChars(set, line, ScanWidth);
      return 0;
    }
    size_t length = MatchedPrefixLength(line, prefixes, set);
    if (length && line.size() > ScanWidth) {
      line = CutChars(set, line, ScanWidth);
      length = MatchedPrefixLength(line, prefixes, set);
    }
    return length;
  };
  // After a prefix of whole characters, what is left of 77 characters is 76 or fewer.
  const auto cutText = [&](std::string_view text, size_t length, bool anyLine) {
    return anyLine || !IsAscii(line.substr(0, length)) ? CutChars(set, text, MaxCollectedText) : text;
  };
  if (!rules.onlyOrigin) {
    const size_t length = matched(store.taglinePrefixes, rules.anyLineTag);
    if (rules.anyLineTag || length) {
      return AddCut(store, rules, set, cutText(rules.anyLineTag ? line : AfterPrefix(line, length), length, rules.anyLineTag),
                    LineKind::Tagline, lookUp);
    }
  }
  if (!rules.onlyTag) {
    const size_t length = matched(store.originPrefixes, rules.anyLineOrigin);
    if (rules.anyLineOrigin || length) {
      const std::string_view text = CleanedOrigin(rules.anyLineOrigin ? line : AfterPrefix(line, length));
      if (text.empty()) return nullptr;
      return AddCut(store, rules, set, cutText(text, length, rules.anyLineOrigin), LineKind::Origin, lookUp);
    }
  }
  return nullptr;
}

}  // namespace

Charset ScanSetOf(const ScanRules& rules, std::string_view line) {
  // Only the first 77 characters are looked at: they decide. ASCII reads the same in
  // both sets, and is the fallback's.
  return rules.guessSets && IsUtf8Prefix(line, ScanWidth) ? Charset::Utf8 : rules.charset;
}

namespace {

LineNode* Scan(LineStore& store, const ScanRules& rules, std::string_view message, LookUp lookUp) {
  // A guess of UTF-8 has walked the characters the scan looks at, and says where they end.
  size_t cut = 0;
  if (rules.guessSets && IsUtf8Prefix(message, ScanWidth, &cut))
    return ScanUtf8(store, rules, Charset::Utf8, message, lookUp, cut);
  const Charset set = rules.charset;
  return IsMultiByte(set) ? ScanUtf8(store, rules, set, message, lookUp) : ScanBytes(store, rules, set, message, lookUp);
}

}  // namespace

LineNode* ScanLine(LineStore& store, const ScanRules& rules, std::string_view message) {
  return Scan(store, rules, message, LookUp::Now);
}

void ScanLineAhead(LineStore& store, const ScanRules& rules, std::string_view message) {
  Scan(store, rules, message, LookUp::Later);
}

namespace {

// Whether the run collects some kind of line whatever its start (an empty prefix given).
bool CollectsEveryLine(const ScanRules& rules) {
  return (!rules.onlyOrigin && rules.anyLineTag) || (!rules.onlyTag && rules.anyLineOrigin);
}

// Each prefix the scan matches, folded for each set a line may be in; an empty one
// matches nothing and is left out.
template <typename Fn>
void ForEachFoldedPrefix(const LineStore& store, const ScanRules& rules, Fn&& fn) {
  const LineSets sets = rules.sets();
  const auto each = [&](const PrefixList& list) {
    for (const Prefix& entry : list)
      for (size_t s = 0; s < CharsetCount; ++s) {
        const auto set = static_cast<Charset>(s);
        if (!sets.Holds(set)) continue;
        if (const std::string& prefix = entry.FoldedFor(set); !prefix.empty()) fn(prefix, set);
      }
  };
  if (!rules.onlyOrigin) each(store.taglinePrefixes);
  if (!rules.onlyTag) each(store.originPrefixes);
}

}  // namespace

bool CollectedLineStarts(const LineStore& store, const ScanRules& rules, std::array<bool, 256>& starts,
                         std::vector<std::array<bool, 256>>* next) {
  starts.fill(false);
  if (next) next->clear();
  if (CollectsEveryLine(rules)) return false;
  // Places every prefix reaches, in every set a line may be in: three pass quotes, dots
  // and blanks over, and every one more costs the reader's index a pass over its bytes.
  constexpr size_t MostPlaces = 3;
  size_t places = MostPlaces;
  ForEachFoldedPrefix(store, rules, [&](const std::string& prefix, Charset) { places = std::min(places, prefix.size()); });
  if (next) next->assign(places - 1, std::array<bool, 256>{});
  ForEachFoldedPrefix(store, rules, [&](const std::string& prefix, Charset set) {
    const auto& fold = PrefixFoldTable(set);
    bool ascii = true;  // the prefix so far: in UTF-8 the line's bytes are its places
    for (size_t k = 0; k < places; ++k) {
      if (k > 0 && !next) break;
      std::array<bool, 256>& table = k == 0 ? starts : (*next)[k - 1];
      const auto want = static_cast<unsigned char>(prefix[k]);
      if (IsMultiByte(set)) {
        // A letter folds within its own script, never into ASCII, but may change
        // its length: past one, any byte may stand anywhere.
        ascii = ascii && want < 0x80;
        for (int b = 0; b < 256; ++b)
          if (!ascii ? b >= 0x80 || k > 0 : (b >= 'a' && b <= 'z' ? b - 0x20 : b) == want)
            table[static_cast<size_t>(b)] = true;
        if (!ascii && k == 0) {
          // A Latin letter with its accent may also come as the plain letter and a mark.
          const char32_t base = DecompositionStart(FirstChar(prefix, set).ch);
          if (base < 0x80) {
            table[static_cast<size_t>(base)] = true;
            if (base >= 'A' && base <= 'Z') table[static_cast<size_t>(base + 0x20)] = true;
          }
          continue;
        }
        if (!ascii) table.fill(true);
        continue;
      }
      for (int b = 0; b < 256; ++b)
        if (fold[static_cast<size_t>(b)] == want) table[static_cast<size_t>(b)] = true;
    }
  });
  return true;
}

LineAnchors CollectedLineAnchors(const LineStore& store, const ScanRules& rules) {
  if (CollectsEveryLine(rules)) return {};
  LineAnchors anchors;
  std::array<bool, 256> blank{};
  bool everyOne = true;
  ForEachFoldedPrefix(store, rules, [&](const std::string& prefix, Charset set) {
    // In UTF-8 a place is the line's byte only while the prefix before it is ASCII, as a
    // letter past ASCII never folds into it.
    size_t k = 0;
    while (k < prefix.size() && k < StartsReach && prefix[k] != ' ' &&
           !(IsMultiByte(set) && static_cast<unsigned char>(prefix[k]) >= 0x80))
      ++k;
    if (k == prefix.size() || k == StartsReach || prefix[k] != ' ') {
      everyOne = false;
      return;
    }
    anchors.furthest = std::max(anchors.furthest, k);
    if (IsMultiByte(set)) {
      blank[' '] = true;
      return;
    }
    const auto& fold = PrefixFoldTable(set);
    for (int b = 0; b < 256; ++b)
      if (fold[static_cast<size_t>(b)] == ' ') blank[static_cast<size_t>(b)] = true;
  });
  // The blank first: a block of text lacks it least often.
  if (blank[' ']) anchors.bytes.push_back(' ');
  for (int b = 0; b < 256; ++b)
    if (b != ' ' && blank[static_cast<size_t>(b)]) anchors.bytes.push_back(static_cast<char>(b));
  if (!everyOne || anchors.bytes.empty() || anchors.bytes.size() > 2) return {};
  return anchors;
}

LineOrder SortOrder(const ScanRules& rules, const LineList& list) {
  const LineSets sets = rules.sets();
  if (!sets.guessed || !SortsByBytes(sets.set)) return {!SortsByBytes(sets.set), sets};
  for (const LineNode* n = list.head(); n; n = n->next)
    if (!SortsByBytes(sets.Of(n->text()))) return {true, sets};
  return {false, sets};
}

bool BuildList(LineStore& store, const ScanRules& rules, const SortProgress& progress) {
  LookUpLinesAhead(store, rules);
  store.scannedKeys.Clear();
  const LineOrder order = rules.sortTag || rules.sortOrigin ? SortOrder(rules, store.lineList) : LineOrder{};
  // One walk splits the kinds, linking each chain both ways; the sorts then give their
  // last node, so the finished list is linked without walking it again.
  LineNode* heads[2] = {nullptr, nullptr};
  LineNode* tails[2] = {nullptr, nullptr};
  size_t lengths[2] = {0, 0};
  int32_t count = store.lineList.count() + 1;
  for (LineNode* n = store.lineList.TakeChain(); n;) {
    LineNode* next = n->next;
    const int k = n->kind == LineKind::Tagline ? 0 : 1;
    ++lengths[k];
    n->next = nullptr;
    n->prev = tails[k];
    if (tails[k]) tails[k]->next = n; else heads[k] = n;
    tails[k] = n;
    n = next;
  }
  // Both sorts tell one progress, the taglines' lines first.
  bool going = true;
  const size_t tags = rules.sortTag ? lengths[0] : 0;
  const size_t origins = rules.sortOrigin ? lengths[1] : 0;
  const auto told = [&](size_t before) -> SortProgress {
    if (!progress) return {};
    return [&, before](size_t done, size_t) { return going = going && progress(before + done, tags + origins); };
  };
  if (tags) tails[0] = SortChain(heads[0], order, told(0));
  if (going && origins) tails[1] = SortChain(heads[1], order, told(tags));

  LineNode* separator = store.lineList.Make("", LineKind::Separator);
  separator->prev = tails[0];
  separator->next = heads[1];
  if (tails[0]) tails[0]->next = separator;
  if (heads[1]) heads[1]->prev = separator;
  store.lineList.AdoptChain(heads[0] ? heads[0] : separator, tails[1] ? tails[1] : separator, count);
  return going;
}

void FreeLines(LineStore& store) {
  store.lineList.Free();
  store.scannedKeys.Clear();
  store.aheadFirst = store.aheadCount = 0;
}

}  // namespace kestro
