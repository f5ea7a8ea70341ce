// Which message lines are collected: the prefix lists, the scan of one line, and the
// list's final shape (taglines, one separator, origins).
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lines/key_table.h"
#include "lines/line_list.h"
#include "platform/charset.h"
#include "platform/line_starts.h"

namespace kestro {

constexpr std::string_view DefaultTaglinePrefix = "... ";
constexpr std::string_view DefaultOriginPrefix = " * ORIGIN:";

// A prefix as it was given, and folded for the lines of each set (see same_line.h): the
// same prefix bytes match a line by that line's own letters. Each set's fold is made
// when a line of that set first asks for it.
class Prefix {
 public:
  explicit Prefix(std::string_view given) : text_(given) {}
  const std::string& text() const { return text_; }
  const std::string& FoldedFor(Charset set) const {
    const auto s = static_cast<size_t>(set);
    return made_[s] ? folded_[s] : Fold(set);
  }

 private:
  const std::string& Fold(Charset set) const;
  std::string text_;
  mutable std::array<std::string, CharsetCount> folded_;
  mutable std::bitset<CharsetCount> made_;
};
using PrefixList = std::vector<Prefix>;

// Which lines the scan collects and how the list is shaped.
struct ScanRules {
  bool sortTag = false;
  bool sortOrigin = false;
  bool dedupeMem = false;
  bool onlyTag = false;
  bool onlyOrigin = false;
  bool anyLineTag = false;
  bool anyLineOrigin = false;
  // The message's set, or with guessSets the fallback of a guess made for each line (see
  // LineSets): lengths count a line's characters, keys compare its letters, and what is
  // typed into it is written in it. Texts keep the message's own bytes.
  Charset charset = Charset::Cp437;
  bool guessSets = false;
  LineSets sets() const { return {charset, guessSets}; }
  Charset SetOf(std::string_view text) const { return sets().Of(text); }
};

// A line read under the in-memory check whose key is looked up a few lines later.
struct LineAhead {
  uint64_t hash = 0;
  Charset set = Charset::Cp437;
  LineKind kind = LineKind::Tagline;
  uint8_t length = 0;
  std::array<char, MaxNodeBytes> text{};
};

struct LineStore {
  LineList lineList;
  PrefixList taglinePrefixes{Prefix(DefaultTaglinePrefix)};
  PrefixList originPrefixes{Prefix(DefaultOriginPrefix)};
  // Keys of the scanned lines, for the in-memory duplicate check while scanning.
  KeyTable scannedKeys;
  // Lines ScanLineAhead read and has not looked up yet, oldest at aheadFirst.
  std::array<LineAhead, 8> ahead{};
  size_t aheadFirst = 0;
  size_t aheadCount = 0;
};

// The node the line went to: appended, or under the in-memory check the one that already
// holds its key; null when the line is not collected.
LineNode* ScanLine(LineStore& store, const ScanRules& rules, std::string_view line);
// The same for a caller that needs no node back (a message's scan): under the in-memory
// check a line is looked up in the table a few lines after it came, its slot asked for
// meanwhile, so that the waits for the table overlap. Lines kept come into the list in
// the order they were read, the first of equal ones, as with ScanLine. LookUpLinesAhead
// looks up those still waiting; it must come before the list is used (BuildList does).
void ScanLineAhead(LineStore& store, const ScanRules& rules, std::string_view line);
void LookUpLinesAhead(LineStore& store, const ScanRules& rules);
// Appends unless the duplicate check drops the text; true when it appended.
bool AddLine(LineStore& store, const ScanRules& rules, std::string_view text, LineKind kind);
// The first bytes of the lines ScanLine can collect, so a reader may pass the others
// over; false when every line may be collected (no table then). `next`, when given,
// gets the bytes that may follow, one table for each place after the first that every
// prefix reaches (a line must be longer than its prefix).
bool CollectedLineStarts(const LineStore& store, const ScanRules& rules, std::array<bool, 256>& starts,
                         std::vector<std::array<bool, 256>>* next = nullptr);
// The bytes a prefix's blank may be in a line, and how far from the line's start: every
// line ScanLine can collect holds one of them there. None unless every prefix has a blank
// among its first StartsReach bytes and the bytes are at most two (a block that lacks
// the first is searched for the second), and none where every line may be collected.
LineAnchors CollectedLineAnchors(const LineStore& store, const ScanRules& rules);
// False when `progress` stopped a sort: the list is then whole but in no given order.
bool BuildList(LineStore& store, const ScanRules& rules, const SortProgress& progress = {});
// The order /S sorts the list's lines in: by letters unless every line is CP437, whose
// order stays its bytes'.
LineOrder SortOrder(const ScanRules& rules, const LineList& list);
void FreeLines(LineStore& store);

void AddPrefix(PrefixList& list, std::string_view prefix);
// The set ScanLine reads a message line in: the named one, or the guess on the line's
// first 77 characters.
Charset ScanSetOf(const ScanRules& rules, std::string_view line);
void FreePrefixes(PrefixList& list);
void CleanOrigin(std::string& text);

}  // namespace kestro
