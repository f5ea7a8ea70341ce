// GoldED's configuration files as kestro-install reads and rewrites them: every byte of
// the file, read in one go and split into lines. GoldED+ on Linux reads on past a Ctrl-Z,
// so the lines after one count here too.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_files.h"

namespace kestro {

// A failed file operation after the opening checks.
struct IoFailure {
  int error = 0;
  FileOp op = FileOp::Read;
  std::string hostPath;
};

struct ConfigLine {
  size_t begin = 0;    // first byte of the text
  size_t textEnd = 0;  // first byte of the line end
  size_t end = 0;      // first byte after the line end
};

struct ConfigFile {
  std::string name;      // as the program opened it
  std::string hostPath;  // the file on disk
  std::string bytes;
  std::vector<ConfigLine> lines;

  std::string_view Text(size_t line) const {
    return std::string_view(bytes).substr(lines[line].begin, lines[line].textEnd - lines[line].begin);
  }
  // The name shown to the user: the file's own, in its own case.
  std::string ShownName() const;
  // What new lines end with: the line end of the file's first line; LF when it has none.
  std::string_view LineEnd() const;
};

// Lines end at LF, CR LF or CR.
std::vector<ConfigLine> SplitLines(std::string_view bytes);

// Reads the whole file. A failure to open it gives FileOp::Open in `failure`.
bool LoadConfigFile(DosFiles& files, std::string_view name, ConfigFile& file, IoFailure& failure);

// Bytes [begin, end) of a file.
struct ByteRange {
  size_t begin = 0;
  size_t end = 0;
};

// The file replaced by `bytes` in one step: written to a fresh file beside it, synced,
// renamed over it. Permissions, owner and group stay where the system allows. On a
// failure the old file stays whole, no temporary file is left, and the failure names
// the user's file. A file that did not exist is made.
bool ReplaceFile(DosFiles& files, const ConfigFile& file, const std::string& bytes, IoFailure& failure);
// The file without the ranges (in any order; overlaps count once), replaced as above.
bool RewriteWithout(DosFiles& files, const ConfigFile& file, const std::vector<ByteRange>& cuts,
                    IoFailure& failure);

// Where lines go in at the end of the file: before a final run of Ctrl-Z end marks,
// which stay the last bytes.
size_t ContentEnd(const ConfigFile& file);

// --- a line as GoldED+'s configuration reader splits it ---------------------------

// What GoldED+ skips between words (isspace).
bool IsConfigBlank(char c);
bool SameLetters(std::string_view a, std::string_view b);  // ASCII letters in either case
// A word as GoldED+ splits its lines: up to a blank or a comma; the character that ends
// it is taken with it, and the blanks after it.
std::string_view NextWord(std::string_view s, size_t& p);
// The keyword of a line (a letter first, after blanks) and its value: a comment (";"
// outside double quotes) and the blanks at the end left off. False for a line without
// a keyword.
bool ConfigKeyValue(std::string_view line, std::string_view& key, std::string_view& value);
// The same for one keyword, in any case.
bool KeywordValue(std::string_view line, std::string_view keyword, std::string_view& value);

}  // namespace kestro
