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

// The file without the ranges (in any order; overlaps count once), replaced in one step: written to a
// fresh file beside it, synced, renamed over it. Permissions, owner and group stay where the
// system allows. On a failure the old file stays whole and no temporary file is left.
bool RewriteWithout(DosFiles& files, const ConfigFile& file, const std::vector<ByteRange>& cuts,
                    IoFailure& failure);

}  // namespace kestro
