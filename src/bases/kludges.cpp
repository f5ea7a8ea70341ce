#include "bases/kludges.h"

#include <string>

namespace kestro {

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c; }

// The value of the first ^A kludge `name` ("CHRS:", any case) in bytes of ^A kludges.
std::optional<std::string_view> KludgeValue(std::string_view bytes, std::string_view name) {
  for (size_t at = bytes.find('\x01'); at != std::string_view::npos; at = bytes.find('\x01', at + 1)) {
    std::string_view rest = bytes.substr(at + 1);
    if (rest.size() < name.size()) break;
    size_t i = 0;
    while (i < name.size() && Upper(rest[i]) == name[i]) ++i;
    if (i < name.size()) continue;
    rest.remove_prefix(name.size());
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    return rest.substr(0, rest.find_first_of(" \r\n\x01"));
  }
  return std::nullopt;
}

// Past the line that starts at `at`, its line end included.
size_t PastLine(std::string_view text, size_t at) {
  const size_t eol = text.find_first_of("\r\n", at);
  if (eol == std::string_view::npos) return text.size();
  return eol + (text[eol] == '\r' && eol + 1 < text.size() && text[eol + 1] == '\n' ? 2 : 1);
}

// The text's kludge lines stand at its top, after the AREA: line of an echomail *.MSG;
// one further down would be quoted text.
std::string_view KludgeLines(std::string_view text) {
  size_t end = text.substr(0, 5) == "AREA:" ? PastLine(text, 0) : 0;
  while (end < text.size() && text[end] == '\x01') end = PastLine(text, end);
  return text.substr(0, end);
}

}  // namespace

std::optional<Charset> CharsetNamed(std::string_view name) {
  if (auto set = FindCharset(name)) return set;
  // GoldED+'s name for the Russian DOS page, still written by older editors.
  std::string upper(name);
  for (char& c : upper) c = Upper(c);
  if (upper == "+7_FIDO" || upper == "+7") return Charset::Cp866;
  return std::nullopt;
}

std::optional<std::string_view> KludgeCharsetName(std::string_view control, std::string_view text) {
  const std::string_view lines = KludgeLines(text);
  for (const std::string_view name : {std::string_view("CHRS:"), std::string_view("CHARSET:")}) {
    if (auto v = KludgeValue(control, name)) return v;
    if (auto v = KludgeValue(lines, name)) return v;
  }
  return std::nullopt;
}

std::optional<Charset> KludgeCharset(std::string_view control, std::string_view text) {
  const std::optional<std::string_view> name = KludgeCharsetName(control, text);
  return name ? CharsetNamed(*name) : std::nullopt;
}

}  // namespace kestro
