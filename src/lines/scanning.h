// Which message lines are collected: the prefix lists, the scan of one line, and the
// list's final shape (taglines, one separator, origins).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lines/key_table.h"
#include "lines/line_list.h"
#include "platform/charset.h"

namespace kestro {

using PrefixList = std::vector<std::string>;

// Which lines the scan collects and how the list is shaped.
struct ScanRules {
  bool sortTag = false;
  bool sortOrigin = false;
  bool dedupeMem = false;
  bool onlyTag = false;
  bool onlyOrigin = false;
  bool anyLineTag = false;
  bool anyLineOrigin = false;
  // The message's set: lengths count its characters, keys compare its letters, and what
  // is saved is written in it. Texts keep the message's own bytes.
  Charset charset = Charset::Cp437;
};

struct LineStore {
  LineList lineList;
  PrefixList taglinePrefixes{"... "};
  PrefixList originPrefixes{" * ORIGIN:"};
  // Keys of the scanned lines, for the in-memory duplicate check while scanning.
  KeyTable scannedKeys;
};

// The node the line went to: appended, or under the in-memory check the one that already
// holds its key; null when the line is not collected.
LineNode* ScanLine(LineStore& store, const ScanRules& rules, std::string_view line);
// Appends unless the duplicate check drops the text; true when it appended.
bool AddLine(LineStore& store, const ScanRules& rules, std::string_view text, LineKind kind);
// The first bytes of the lines ScanLine can collect, so a reader may pass the others
// over; false when every line may be collected (no table then). `next`, when given,
// gets the bytes that may follow, one table for each place after the first that every
// prefix reaches (a line must be longer than its prefix).
bool CollectedLineStarts(const LineStore& store, const ScanRules& rules, std::array<bool, 256>& starts,
                         std::vector<std::array<bool, 256>>* next = nullptr);
// False when `progress` stopped a sort: the list is then whole but in no given order.
bool BuildList(LineStore& store, const ScanRules& rules, const SortProgress& progress = {});
void FreeLines(LineStore& store);

void AddPrefix(PrefixList& list, std::string prefix);
bool MatchPrefix(std::string& line, const PrefixList& list);
void FreePrefixes(PrefixList& list);
void CleanOrigin(std::string& text);

}  // namespace kestro
