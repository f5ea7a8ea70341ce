// The EXTERNUTIL entry in GoldED's main configuration: the free number and the lines.
#include <string>

#include "install/installer.h"
#include "install/program_path.h"
#include "lines/upper_case.h"

namespace kestro {

namespace {

constexpr size_t ConfigLineLength = 255;
constexpr std::string_view UtilKeyword = "EXTERNUTIL ";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void NormalizeConfigLine(std::string& line) {
  const size_t first = line.find_first_not_of(' ');
  line.erase(0, first == std::string::npos ? line.size() : first);
  UpperCase437(line);
}

uint32_t UsedUtilNumber(std::string_view normalizedLine) {
  if (normalizedLine.size() <= UtilKeyword.size() || !normalizedLine.starts_with(UtilKeyword)) return 0;
  uint32_t value = 0;
  for (size_t i = UtilKeyword.size(); i < normalizedLine.size() && IsDigit(normalizedLine[i]); ++i) {
    // Saturates: a run this long names no number a 16-bit candidate could reach.
    value = value * 10 + static_cast<uint32_t>(normalizedLine[i] - '0');
    if (value >= UnusableUtilNumber) return UnusableUtilNumber;
  }
  return value;
}

SearchResult FindFreeUtilNumber(TextReader& golded, std::string_view name, uint16_t& utilNumber,
                                IoFailure& failure) {
  utilNumber = 1;
  std::string line;
  for (;;) {
    // Every increase starts a full new pass, so numbers standing earlier in the file
    // than the one just found still count.
    if (int e = golded.Open(name)) {
      failure = {e, FileOp::Open, golded.hostPath()};
      return SearchResult::Failed;
    }
    bool taken = false;
    while (golded.ReadLine(line, ConfigLineLength)) {
      NormalizeConfigLine(line);
      if (UsedUtilNumber(line) == utilNumber) {
        taken = true;
        break;
      }
    }
    if (!taken) {
      if (golded.error()) {
        failure = {golded.error(), FileOp::Read, golded.hostPath()};
        return SearchResult::Failed;
      }
      return SearchResult::Found;
    }
    if (utilNumber == UINT16_MAX) return SearchResult::NoneFree;
    ++utilNumber;
  }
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

std::vector<std::string> UtilEntryLines(uint16_t utilNumber, std::string_view kestroPath) {
  // GoldED+ runs the line through sh (cmd on Windows) from its own start directory, so
  // the program is named by its absolute path; a bare name would not be found there.
#ifdef _WIN32
  const std::string command = CmdCommandLine(kestroPath, "@path @file");
#else
  const std::string command = ShellWord(kestroPath) + " @path @file";
#endif
  return {
      "",
      "; Call for the Tagline thief \"Kestro\".",
      ";",
      std::string(UtilKeyword) + std::to_string(utilNumber) + " " + command,
  };
}

std::string GoldedConfigName(const DosFiles& files) {
#ifdef _WIN32
  return files.Exists("gedw32.cfg") ? "gedw32.cfg" : "golded.cfg";
#else
  return files.Exists("golded.conf") ? "golded.conf" : "golded.cfg";
#endif
}

}  // namespace kestro
