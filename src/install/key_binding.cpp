// The key binding in goldkeys.cfg: the first free function key and the lines.
#include <string>

#include "install/installer.h"
#include "lines/same_line.h"

namespace kestro {

namespace {

// The candidates run from @F1 to @F9, then #F1 to #F9, ^F1 to ^F9 and F1 to F9, 36 in all, so a
// plain function key is offered only when the others are taken.
constexpr std::string_view FirstKeyCandidate = "@F1";

}  // namespace

// Expects a line that went through NormalizeConfigLine: the first character must be the key's own,
// so leading blanks or a lower-case "f1" would hide a binding. Comment lines never match, as no
// candidate starts with a semicolon.
bool LineBindsKey(std::string_view normalizedLine, std::string_view key) {
  if (key.empty() || normalizedLine.size() < key.size() || normalizedLine[0] != key[0]) return false;
  // Only the first digit of the line counts, so a binding of F10 takes F1 as well.
  const size_t digit = normalizedLine.find_first_of("0123456789");
  return digit != std::string_view::npos && normalizedLine[digit] == key.back();
}

// Counts the last digit up ("@F1" gives "@F2") and moves to the next prefix after 9 ("@F9" gives
// "#F1"). The empty result after "F9" is what ends the loop in FreeKeys.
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

std::vector<std::string> FreeKeys(const ConfigFile& goldkeys, size_t count) {
  std::vector<std::string> candidates;
  for (std::string key(FirstKeyCandidate); !key.empty(); key = NextKeyCandidate(key)) candidates.push_back(key);
  std::vector<bool> taken(candidates.size(), false);
  std::string line;
  // Every line is checked before a key is handed out, since a binding further down the file can
  // still take an early candidate.
  for (size_t i = 0; i < goldkeys.lines.size(); ++i) {
    line.assign(goldkeys.Text(i));
    NormalizeConfigLine(line);
    for (size_t k = 0; k < candidates.size(); ++k)
      if (!taken[k] && LineBindsKey(line, candidates[k])) taken[k] = true;
  }
  std::vector<std::string> free;
  for (size_t k = 0; k < candidates.size() && free.size() < count; ++k)
    if (!taken[k]) free.push_back(candidates[k]);
  return free;
}

namespace {

// GoldED+ reads a binding as two words apart by blanks: the key, then the command.
bool KeyAndCommand(std::string_view line, std::string& key, std::string& command) {
  // Moves the caller's position past the word it returns, so the second call goes on where the
  // first stopped. At the end of the line it returns an empty word.
  auto word = [&](size_t& p) {
    while (p < line.size() && IsConfigBlank(line[p])) ++p;
    const size_t start = p;
    while (p < line.size() && !IsConfigBlank(line[p])) ++p;
    return std::string(line.substr(start, p - start));
  };
  size_t p = 0;
  key = word(p);
  if (key.empty() || key[0] == ';') return false;
  command = word(p);
  UpperCase437(command);
  UpperCase437(key);
  return true;
}

}  // namespace

uint32_t BoundUtilNumber(std::string_view line) {
  std::string key, command;
  if (!KeyAndCommand(line, key, command) || !command.starts_with("EXTERNUTIL")) return 0;
  const std::string digits = command.substr(10);
  // Exactly two digits count, so "ExternUtil7" and "ExternUtil123" both give 0. This check also
  // keeps stoi from throwing.
  if (digits.size() != 2 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return static_cast<uint32_t>(std::stoi(digits));
}

// The number is compared in its two-digit form, 7 as "EXTERNUTIL07". `key` is left untouched when
// the line does not match.
bool LineRunsUtil(std::string_view line, uint32_t number, std::string& key) {
  std::string bound, command;
  if (!KeyAndCommand(line, bound, command) || command != "EXTERNUTIL" + TwoDigits(number)) return false;
  key = bound;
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

// The binding must stay two lines below its comment, because WrittenBlocks finds the entry by that
// distance.
std::vector<std::string> KeyBindingLines(HookKind kind, std::string_view freeKey, uint16_t utilNumber) {
  return {
      "",
      KeyComment(kind, freeKey),
      ";",
      std::string(freeKey) + " ExternUtil" + TwoDigits(utilNumber),
  };
}

}  // namespace kestro
