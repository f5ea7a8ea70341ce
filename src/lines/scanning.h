// Which message lines are collected: the prefix lists, the scan of one line, and the
// list's final shape (taglines, one separator, origins).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "driver/settings.h"
#include "lines/line_list.h"

namespace kestro {

using PrefixList = std::vector<std::string>;

struct LineStore {
  LineList lineList;
  int32_t lineCount = 1;  // nodes in lineList, counting the separator BuildList adds
  PrefixList taglinePrefixes{"... "};
  PrefixList originPrefixes{" * ORIGIN:"};
  // Keys of the scanned lines, for the in-memory duplicate check while scanning.
  std::unordered_set<std::string> scannedKeys;
};

void ScanLine(LineStore& store, const Settings& settings, std::string_view line);
// Appends unless the duplicate check drops the text; true when it appended.
bool AddLine(LineStore& store, const Settings& settings, std::string_view text, LineKind kind);
void BuildList(LineStore& store, const Settings& settings);
void FreeLines(LineStore& store);

void AddPrefix(PrefixList& list, std::string prefix);
bool MatchPrefix(std::string& line, const PrefixList& list);
void FreePrefixes(PrefixList& list);
void CleanOrigin(std::string& text);

}  // namespace kestro
