// The key binding in goldkeys.cfg: the first free function key and the lines.
#include <string>

#include "install/installer.h"

namespace kestro {

namespace {

constexpr size_t ConfigLineLength = 255;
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

SearchResult FindFreeKey(TextReader& goldkeys, std::string_view name, std::string& freeKey,
                         IoFailure& failure) {
  freeKey = FirstKeyCandidate;
  std::string line;
  for (;;) {
    // A new pass for every candidate: a binding earlier in the file than the one just
    // found still counts.
    if (int e = goldkeys.Open(name)) {
      failure = {e, FileOp::Open, goldkeys.hostPath()};
      return SearchResult::Failed;
    }
    bool taken = false;
    while (goldkeys.ReadLine(line, ConfigLineLength)) {
      NormalizeConfigLine(line);
      if (LineBindsKey(line, freeKey)) {
        taken = true;
        break;
      }
    }
    if (!taken) {
      if (goldkeys.error()) {
        failure = {goldkeys.error(), FileOp::Read, goldkeys.hostPath()};
        return SearchResult::Failed;
      }
      return SearchResult::Found;
    }
    freeKey = NextKeyCandidate(freeKey);
    if (freeKey.empty()) return SearchResult::NoneFree;
  }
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
