// The key binding in goldkeys.cfg: the first free function key and the lines.
#include <string>

#include "install/installer.h"
#include "lines/upper_case.h"

namespace kestro {

namespace {

constexpr std::string_view FirstKeyCandidate = "@F1";

}  // namespace

bool LineBindsKey(std::string_view normalizedLine, std::string_view key) {
  if (key.empty() || normalizedLine.size() < key.size() || normalizedLine[0] != key[0]) return false;
  // Only the first digit of the line counts, so a binding of F10 takes F1 as well.
  const size_t digit = normalizedLine.find_first_of("0123456789");
  return digit != std::string_view::npos && normalizedLine[digit] == key.back();
}

std::string NextKeyCandidate(std::string_view key) {
  if (key.empty()) return {};
  if (key.back() < '9') {
    std::string next(key);
    ++next.back();
    return next;
  }
  switch (key[0]) {
    case '@': return "#F1";
    case '#': return "^F1";
    case '^': return "F1";
    default: return {};
  }
}

SearchResult FindFreeKey(const ConfigFile& goldkeys, std::string& freeKey) {
  std::vector<std::string> candidates;
  for (std::string key(FirstKeyCandidate); !key.empty(); key = NextKeyCandidate(key)) candidates.push_back(key);
  const size_t first = FirstUntaken(goldkeys, candidates.size(), [&candidates](std::string_view line, std::vector<bool>& taken) {
    for (size_t i = 0; i < candidates.size(); ++i)
      if (!taken[i] && LineBindsKey(line, candidates[i])) taken[i] = true;
  });
  if (first == candidates.size()) return SearchResult::NoneFree;
  freeKey = candidates[first];
  return SearchResult::Found;
}

bool LineRunsUtil(std::string_view line, uint32_t number, std::string& key) {
  // GoldED+ reads a binding as two words apart by blanks: the key, then the command.
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; };
  auto word = [&](size_t& p) {
    while (p < line.size() && blank(line[p])) ++p;
    const size_t start = p;
    while (p < line.size() && !blank(line[p])) ++p;
    return std::string(line.substr(start, p - start));
  };
  size_t p = 0;
  std::string first = word(p);
  if (first.empty() || first[0] == ';') return false;
  std::string command = word(p);
  UpperCase437(command);
  if (command != "EXTERNUTIL" + TwoDigits(number)) return false;
  UpperCase437(first);
  key = first;
  return true;
}

std::string KeyDisplayName(std::string_view key) {
  if (key.empty()) return {};
  const std::string rest(key.substr(1));
  switch (key[0]) {
    case '@': return "ALT-" + rest;
    case '^': return "CTRL-" + rest;
    case '#': return "SHIFT-" + rest;
    default: return std::string(key);
  }
}

std::string TwoDigits(unsigned number) {
  return (number < 10 ? "0" : "") + std::to_string(number);
}

std::vector<std::string> KeyBindingLines(std::string_view freeKey, uint16_t utilNumber) {
  return {
      "",
      "; " + KeyDisplayName(freeKey) + " : Run Kestro on actual message",
      ";",
      std::string(freeKey) + " ExternUtil" + TwoDigits(utilNumber),
  };
}

}  // namespace kestro
