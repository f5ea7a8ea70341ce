// The EXTERNUTIL entry in GoldED's main configuration: the free number and the lines.
#include <algorithm>
#include <string>

#include "install/installer.h"
#include "platform/charset.h"
#include "install/program_path.h"
#include "lines/same_line.h"

namespace kestro {

namespace {

constexpr std::string_view UtilKeyword = "EXTERNUTIL";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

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
  while (first < line.size() && IsConfigBlank(line[first])) ++first;
  line.erase(0, first);
  UpperCase437(line);
}

uint32_t UsedUtilNumber(std::string_view line) {
  std::string_view value;
  if (!EntryValue(line, value)) return 0;
  size_t p = 0;
  return NumberOf(NextWord(value, p));
}

std::vector<uint16_t> FreeUtilNumbers(const std::set<uint32_t>& used, size_t count) {
  std::vector<uint16_t> free;
  for (uint16_t n = 1; n <= LastBindableUtil && free.size() < count; ++n)
    if (!used.count(n)) free.push_back(n);
  return free;
}

bool UtilEntryCommand(std::string_view line, std::string& command, std::string* options) {
  std::string_view value;
  if (!EntryValue(line, value)) return false;
  size_t p = 0;
  NextWord(value, p);  // the number
  if (options) options->clear();
  while (p < value.size() && value[p] == '-') {
    const std::string_view option = NextWord(value, p);
    if (options) options->append(options->empty() ? "" : " ").append(option);
  }
  command = std::string(value.substr(p));
  return true;
}

HookKind KindOfCommand(std::string_view command) {
  if (command.find(" --edit ") != std::string_view::npos) return HookKind::TaglineFile;
  if (command.find(" --area ") != std::string_view::npos) return HookKind::Area;
  return HookKind::Message;
}

std::string_view GoldedComment(HookKind kind) {
  switch (kind) {
    case HookKind::TaglineFile: return "; Kestro on its tagline file: browse, edit and clean it.";
    case HookKind::Area: return "; Kestro on the whole area: the taglines of every message.";
    default: return "; Call for the Tagline thief \"Kestro\".";
  }
}

std::string KeyComment(HookKind kind, std::string_view key) {
  const char* what = kind == HookKind::TaglineFile ? "its tagline file" : kind == HookKind::Area ? "the whole area" : "actual message";
  return "; " + KeyDisplayName(key) + " : Run Kestro on " + what;
}

std::vector<HookedEntry> EntriesRunning(const ConfigFile& golded, std::string_view program) {
  std::vector<HookedEntry> entries;
  std::string command, options;
  for (size_t i = 0; i < golded.lines.size(); ++i) {
    const std::string_view text = golded.Text(i);
    if (!UtilEntryCommand(text, command, &options) || !CommandRuns(command, program)) continue;
    HookedEntry entry{i, UsedUtilNumber(text), KindOfCommand(command)};
    for (size_t p = 0; p < options.size();) {
      std::string_view word = NextWord(options, p);
      if (!word.empty() && word[0] == '-') word.remove_prefix(1);
      if (SameLetters(word, "KEEPCTRL")) entry.keepsControl = true;
      if (SameLetters(word, "NOKEEPCTRL")) entry.keepsControl = false;
    }
    entry.inOwnBlock = i >= 2 && golded.Text(i - 1) == ";" && golded.Text(i - 2) == GoldedComment(entry.kind);
    entries.push_back(entry);
  }
  return entries;
}

std::string KnownCharset(std::string_view localSet) {
  // Only a set Kestro knows: with another, every start would end in "Unknown character
  // set". A known name is a plain word, safe in the line that the shell runs.
  return FindCharset(localSet) ? std::string(localSet) : std::string();
}

EntryOptions EntryOptionsFor(const GoldedSetup& setup) {
  EntryOptions options;
  options.output = setup.taglineFile.empty() ? "@path" : EntryArgument(setup.taglineFile);
  options.charset = KnownCharset(setup.localSet);
  options.taglineChar = setup.taglineChar;
  return options;
}

std::vector<std::string> UtilEntryLines(HookKind kind, uint16_t utilNumber, std::string_view kestroPath,
                                        const EntryOptions& options) {
  // GoldED+ hands over the message in its local character set and says so nowhere else.
  const std::string charset = options.charset.empty() ? "" : "/CS:" + options.charset;
  // GoldED+ writes its own taglines with TAGLINECHAR three times and a blank.
  const std::string mark = options.taglineChar == '.' || options.taglineChar == '\0'
                               ? ""
                               : EntryArgument("/IT:\"" + std::string(3, options.taglineChar) + " \"");
  std::vector<std::string> arguments;
  switch (kind) {
    case HookKind::Message: arguments = {options.output, "@file", charset, mark}; break;
    // GoldED+'s @path is its folder, where Kestro's own tagline file is.
    case HookKind::TaglineFile:
      arguments = {"--edit", options.output == "@path" ? "@pathKESTRO.TXT" : options.output, charset};
      break;
    case HookKind::Area: arguments = {options.output, "--area", "@areatype", "@areapath@areaname", charset, mark}; break;
  }
  std::erase(arguments, std::string());
  // GoldED+ runs the line through sh (cmd on Windows) from its own start directory, so
  // the program is named by its absolute path; a bare name would not be found there.
  // Under -NoKeepCtrl GoldED+ would hand over the message without its origin line.
  const std::string keep = kind == HookKind::TaglineFile ? " " : " -KeepCtrl ";
  return {
      "",
      std::string(GoldedComment(kind)),
      ";",
      std::string(UtilKeyword) + " " + std::to_string(utilNumber) + keep + EntryCommand(kestroPath, arguments),
  };
}

std::vector<ByteRange> WrittenBlocks(const ConfigFile& file, const std::vector<size_t>& commentLines) {
  struct Block {
    ByteRange range;
    bool emptyAbove;
  };
  std::vector<Block> blocks;
  for (size_t c : commentLines) {
    Block b{{file.lines[c].begin, file.lines[std::min(c + 2, file.lines.size() - 1)].end}, false};
    if (c > 0 && file.Text(c - 1).empty()) {
      b.range.begin = file.lines[c - 1].begin;
      b.emptyAbove = true;
    }
    blocks.push_back(b);
  }
  std::sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.range.begin < b.range.begin; });
  // Blocks written one after another go as one; the first of them tells how it was written.
  std::vector<Block> runs;
  for (const Block& b : blocks) {
    if (!runs.empty() && b.range.begin <= runs.back().range.end) {
      runs.back().range.end = std::max(runs.back().range.end, b.range.end);
    } else {
      runs.push_back(b);
    }
  }
  const size_t contentEnd = ContentEnd(file);
  std::vector<ByteRange> cuts;
  for (Block& run : runs) {
    // Written after a last line without a line end, the empty line became that line's
    // end: it goes too, which only the end of the file makes safe.
    if (!run.emptyAbove && run.range.end == contentEnd && run.range.begin > 0) {
      for (size_t i = 0; i < file.lines.size(); ++i)
        if (file.lines[i].end == run.range.begin) run.range.begin = file.lines[i].textEnd;
    }
    cuts.push_back(run.range);
  }
  return cuts;
}

std::string WithBlocks(const ConfigFile& file, const std::vector<std::vector<std::string>>& blocks,
                       std::string_view lineEnd) {
  const size_t at = ContentEnd(file);
  std::string text;
  for (const std::vector<std::string>& lines : blocks)
    for (const std::string& line : lines) text.append(line).append(lineEnd);
  // After a last line that ends in a lone CR, an LF would join it into one CR LF.
  if (at > 0 && file.bytes[at - 1] == '\r' && !text.empty() && text[0] == '\n') text.insert(0, "\r");
  std::string bytes = file.bytes.substr(0, at);
  bytes += text;
  bytes.append(file.bytes, at);
  return bytes;
}

}  // namespace kestro
