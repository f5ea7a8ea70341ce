// The EXTERNUTIL entry in GoldED's main configuration: the free number and the lines.
#include <string>

#include "install/installer.h"
#include "platform/charset.h"
#include "install/program_path.h"
#include "lines/upper_case.h"

namespace kestro {

namespace {

constexpr std::string_view UtilKeyword = "EXTERNUTIL";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// What GoldED+ skips between words (isspace).
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

size_t SkipBlanks(std::string_view s, size_t p) {
  while (p < s.size() && IsBlank(s[p])) ++p;
  return p;
}
// A word as GoldED+ splits its lines: up to a blank or a comma; the character that ends
// it is taken with it.
std::string_view NextWord(std::string_view s, size_t& p) {
  const size_t start = p;
  while (p < s.size() && !IsBlank(s[p]) && s[p] != ',') ++p;
  const std::string_view word = s.substr(start, p - start);
  if (p < s.size()) ++p;
  p = SkipBlanks(s, p);
  return word;
}

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

// A line of `keyword` cut where GoldED+ cuts it: after the keyword, a comment (";" outside
// double quotes) and the blanks at the end left off. False when the line is no such line.
bool KeywordValue(std::string_view line, std::string_view keyword, std::string_view& value) {
  size_t p = SkipBlanks(line, 0);
  if (p >= line.size() || !IsLetter(line[p])) return false;
  if (!SameLetters(NextWord(line, p), keyword)) return false;
  size_t end = p;
  for (bool quoted = false; end < line.size() && (quoted || line[end] != ';'); ++end)
    if (line[end] == '"' && line[end - 1] != '\\') quoted = !quoted;
  while (end > p && IsBlank(line[end - 1])) --end;
  value = line.substr(p, end - p);
  return true;
}

bool EntryValue(std::string_view line, std::string_view& value) { return KeywordValue(line, UtilKeyword, value); }

// atoi's reading: an optional sign, then digits. Negative numbers count as none.
uint32_t NumberOf(std::string_view word) {
  if (!word.empty() && (word[0] == '"' || word[0] == '\'' || word[0] == '(')) word.remove_prefix(1);
  size_t i = 0;
  bool negative = false;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) negative = word[i++] == '-';
  uint32_t value = 0;
  for (; i < word.size() && IsDigit(word[i]); ++i) {
    // Saturates: a run this long names no number a candidate could reach.
    value = value * 10 + static_cast<uint32_t>(word[i] - '0');
    if (value >= UnusableUtilNumber) return negative ? 0 : UnusableUtilNumber;
  }
  return negative ? 0 : value;
}

}  // namespace

void NormalizeConfigLine(std::string& line) {
  size_t first = 0;
  while (first < line.size() && IsBlank(line[first])) ++first;
  line.erase(0, first);
  UpperCase437(line);
}

size_t FirstUntaken(const ConfigFile& file, size_t count,
                    const std::function<void(std::string_view, std::vector<bool>&)>& mark) {
  std::vector<bool> taken(count, false);
  std::string line;
  for (size_t i = 0; i < file.lines.size(); ++i) {
    line.assign(file.Text(i));
    NormalizeConfigLine(line);
    mark(line, taken);
  }
  size_t first = 0;
  while (first < count && taken[first]) ++first;
  return first;
}

uint32_t UsedUtilNumber(std::string_view line) {
  std::string_view value;
  if (!EntryValue(line, value)) return 0;
  size_t p = 0;
  return NumberOf(NextWord(value, p));
}

SearchResult FindFreeUtilNumber(const ConfigFile& golded, uint16_t& utilNumber) {
  // Candidate i is the number i + 1.
  const size_t first = FirstUntaken(golded, LastBindableUtil, [](std::string_view line, std::vector<bool>& taken) {
    const uint32_t used = UsedUtilNumber(line);
    if (used >= 1 && used <= LastBindableUtil) taken[used - 1] = true;
  });
  if (first == LastBindableUtil) return SearchResult::NoneFree;
  utilNumber = static_cast<uint16_t>(first + 1);
  return SearchResult::Found;
}

bool UtilEntryCommand(std::string_view line, std::string& command) {
  std::string_view value;
  if (!EntryValue(line, value)) return false;
  size_t p = 0;
  NextWord(value, p);                                         // the number
  while (p < value.size() && value[p] == '-') NextWord(value, p);  // its options
  command = std::string(value.substr(p));
  return true;
}

std::string FirstShellWord(std::string_view command) {
  std::string word;
  size_t i = 0;
  while (i < command.size() && (command[i] == ' ' || command[i] == '\t')) ++i;
  for (; i < command.size() && command[i] != ' ' && command[i] != '\t'; ++i) {
    const char c = command[i];
    if (c == '\'') {
      for (++i; i < command.size() && command[i] != '\''; ++i) word += command[i];
    } else if (c == '"') {
      for (++i; i < command.size() && command[i] != '"'; ++i) {
        if (command[i] == '\\' && i + 1 < command.size() && std::string_view("\\\"$`").find(command[i + 1]) != std::string_view::npos)
          ++i;
        word += command[i];
      }
    } else if (c == '\\' && i + 1 < command.size()) {
      word += command[++i];
    } else {
      word += c;
    }
  }
  return word;
}

namespace {

#ifdef _WIN32
// The program a line for cmd /c runs: an outer pair of quotes that cmd takes off goes
// first, then the name, quoted or up to a blank. Names are compared without regard to
// case, as the file system finds them.
bool RunsProgram(std::string_view command, std::string_view program) {
  size_t i = 0;
  while (i < command.size() && (command[i] == ' ' || command[i] == '\t')) ++i;
  if (command.substr(i).starts_with("\"\"")) ++i;
  std::string_view word;
  if (i < command.size() && command[i] == '"') {
    const size_t close = command.find('"', i + 1);
    word = command.substr(i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1);
  } else {
    const size_t end = command.find_first_of(" \t", i);
    word = command.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
  }
  return SameLetters(word, program);
}
#else
bool RunsProgram(std::string_view command, std::string_view program) { return FirstShellWord(command) == program; }
#endif

}  // namespace

std::vector<HookedEntry> EntriesRunning(const ConfigFile& golded, std::string_view program) {
  std::vector<HookedEntry> entries;
  std::string command;
  for (size_t i = 0; i < golded.lines.size(); ++i) {
    const std::string_view text = golded.Text(i);
    if (UtilEntryCommand(text, command) && RunsProgram(command, program))
      entries.push_back({i, UsedUtilNumber(text)});
  }
  return entries;
}

std::string ShellWord(std::string_view path) {
  bool plain = !path.empty();
  for (char c : path) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) ||
                      std::string_view("/._-+,:%@").find(c) != std::string_view::npos;
    if (!safe) plain = false;
  }
  if (plain) return std::string(path);
  std::string word = "'";
  for (char c : path) {
    if (c == '\'') word += "'\\''";
    else word += c;
  }
  return word + "'";
}

std::string LocalCharset(const ConfigFile& golded) {
  std::string charset;
  std::string_view value;
  for (size_t i = 0; i < golded.lines.size(); ++i) {
    if (!KeywordValue(golded.Text(i), "XLATLOCALSET", value)) continue;
    size_t p = 0;
    charset = std::string(NextWord(value, p));
  }
  // Only a set Kestro knows: with another, every start would end in "Unknown character
  // set". A known name is a plain word, safe in the line that the shell runs.
  return FindCharset(charset) ? charset : std::string();
}

std::vector<std::string> UtilEntryLines(uint16_t utilNumber, std::string_view kestroPath, std::string_view charset) {
  std::string arguments = "@path @file";
  // GoldED+ hands over the message in its local character set and says so nowhere else.
  if (!charset.empty()) arguments += " /CS:" + std::string(charset);
  // GoldED+ runs the line through sh (cmd on Windows) from its own start directory, so
  // the program is named by its absolute path; a bare name would not be found there.
#ifdef _WIN32
  const std::string command = CmdCommandLine(kestroPath, arguments);
#else
  const std::string command = ShellWord(kestroPath) + " " + arguments;
#endif
  const std::string entry = std::string(UtilKeyword) + " " + std::to_string(utilNumber) + " " + command;
  return {
      "",
      "; Call for the Tagline thief \"Kestro\".",
      ";",
      entry,
  };
}

ByteRange WrittenBlock(const ConfigFile& file, size_t line, std::string_view comment) {
  ByteRange block{file.lines[line].begin, file.lines[line].end};
  if (line < 2 || file.Text(line - 1) != ";" || file.Text(line - 2) != comment) return block;
  const size_t first = line - 2;
  block.begin = file.lines[first].begin;
  if (first == 0) return block;
  if (file.Text(first - 1).empty()) {
    block.begin = file.lines[first - 1].begin;
  } else if (block.end == file.bytes.size()) {
    // Written after a last line without a line end, the empty line became that line's
    // end: it goes too, which only an end of the file makes safe.
    block.begin = file.lines[first - 1].textEnd;
  }
  return block;
}

std::string GoldedConfigName(const DosFiles& files) {
#ifdef _WIN32
  return files.Exists("gedw32.cfg") ? "gedw32.cfg" : "golded.cfg";
#else
  return files.Exists("golded.conf") ? "golded.conf" : "golded.cfg";
#endif
}

}  // namespace kestro
