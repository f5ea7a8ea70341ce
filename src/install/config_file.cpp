/*
 * Reads a configuration file whole, finds its lines and keywords, and writes it back with parts
 * cut out. LoadConfigFile keeps the raw bytes and SplitLines records offsets into them, so text
 * that is not cut survives byte for byte. RewriteWithout builds the new content from those bytes
 * and passes it to ReplaceFile, which swaps it in through a temporary file. The keyword helpers
 * work on single lines and return views, valid while the line's text lives.
 */
#include "install/config_file.h"

#include <algorithm>
#include <cerrno>

#include "platform/host_files.h"

namespace kestro {

namespace {

constexpr size_t ReadChunk = 1 << 16;

}  // namespace

std::string ConfigFile::ShownName() const {
  const size_t slash = hostPath.find_last_of("/\\");
  return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

// The first line that has an end decides for the file; a lone CR counts as CR LF, and a file
// without line ends gets LF.
std::string_view ConfigFile::LineEnd() const {
  for (const ConfigLine& line : lines)
    if (line.end > line.textEnd) return bytes[line.textEnd] == '\n' ? "\n" : "\r\n";
  return "\n";
}

// The lines cover the bytes without gaps: "a\r\nb" gives begin, textEnd, end of 0, 1, 3 and 3, 4,
// 4. A final line end starts no extra empty line, and empty input gives no lines.
std::vector<ConfigLine> SplitLines(std::string_view bytes) {
  std::vector<ConfigLine> lines;
  size_t begin = 0;
  while (begin < bytes.size()) {
    const size_t stop = bytes.find_first_of("\r\n", begin);
    ConfigLine line{begin, stop == std::string_view::npos ? bytes.size() : stop, 0};
    line.end = line.textEnd;
    if (line.end < bytes.size()) {
      line.end += bytes[line.end] == '\r' && line.end + 1 < bytes.size() && bytes[line.end + 1] == '\n' ? 2 : 1;
    }
    lines.push_back(line);
    begin = line.end;
  }
  return lines;
}

// The old content of file is dropped first, so after a failure it may hold part of the bytes but
// no lines.
bool LoadConfigFile(DosFiles& files, std::string_view name, ConfigFile& file, IoFailure& failure) {
  file = ConfigFile{};
  file.name = std::string(name);
  file.hostPath = files.Resolve(name);
  auto failed = [&](int e, FileOp op) {
    failure = {e, op, file.hostPath};
    return false;
  };
  int fd = -1;
  long long size = 0;
  bool regular = false;
  if (int e = files.OpenToRead(file.hostPath, fd, size, regular)) return failed(e, FileOp::Open);
  std::string chunk(ReadChunk, '\0');
  for (;;) {
    // Asked before each read; an error given here takes the place of the read.
    int e = files.Injected(FileOp::Read, file.hostPath);
    size_t got = 0;
    if (!e) e = host::Read(fd, chunk.data(), chunk.size(), got);
    if (e) {
      host::Close(fd);
      return failed(e, FileOp::Read);
    }
    // The end is a read of nothing, not the size reported at opening, so a file that grows
    // meanwhile is still read to its end.
    if (got == 0) break;
    file.bytes.append(chunk, 0, got);
  }
  if (int e = files.CloseRead(file.hostPath, fd)) return failed(e, FileOp::Close);
  file.lines = SplitLines(file.bytes);
  return true;
}

// An existing file keeps its old content until the rename at the end; a missing one is created
// directly and erased again if writing fails.
bool ReplaceFile(DosFiles& files, const ConfigFile& file, const std::string& bytes, IoFailure& failure) {
  // Every failure names the user's file: the temporary one is ours, and gone again.
  auto failed = [&](int e, FileOp op) {
    failure = {e, op, file.hostPath};
    return false;
  };
  if (!files.Exists(file.hostPath)) {
    TextWriter out(files);
    if (int e = out.Create(file.hostPath)) return failed(e, FileOp::Create);
    int e = out.Write(bytes);
    if (!e) e = out.Sync();
    // Closed even after a failed write, but the earlier error is the one kept.
    const int closed = out.Close();
    if (!e) e = closed;
    if (e) {
      files.Erase(file.hostPath);
      return failed(e, FileOp::Write);
    }
    return true;
  }
  TextWriter temp(files);
  if (int e = temp.CreateTempBeside(file.hostPath)) return failed(e, FileOp::Create);
  auto undo = [&](int e, FileOp op) {
    // Closed before it is erased, and the error passed in is reported whatever these two calls do.
    temp.Close();
    files.Erase(temp.hostPath());
    return failed(e, op);
  };
  // The temporary file already has the owner and rights of the file it replaces: GoldED's
  // files are often the sysop's while this runs as root.
  if (int e = temp.Write(bytes)) return undo(e, FileOp::Write);
  // The data must be flushed before the rename, or a crash could leave the user's name on an
  // incomplete file.
  if (int e = temp.Sync()) return undo(e, FileOp::Flush);
  if (int e = temp.Close()) return undo(e, FileOp::Close);
  if (int e = files.Rename(temp.hostPath(), file.hostPath)) return undo(e, FileOp::Rename);
  return true;
}

// Cuts may come in any order and overlap: from "abcdef", cuts 4-5 and 1-3 leave "adf".
bool RewriteWithout(DosFiles& files, const ConfigFile& file, const std::vector<ByteRange>& cuts,
                    IoFailure& failure) {
  std::vector<ByteRange> sorted = cuts;
  std::sort(sorted.begin(), sorted.end(), [](const ByteRange& a, const ByteRange& b) { return a.begin < b.begin; });
  std::string kept;
  kept.reserve(file.bytes.size());
  size_t from = 0;
  for (const ByteRange& cut : sorted) {
    if (cut.begin > from) kept.append(file.bytes, from, cut.begin - from);
    // The maximum keeps a cut lying inside an earlier one from moving back and restoring removed
    // bytes; the minimum keeps the last append within the string.
    from = std::max(from, std::min(cut.end, file.bytes.size()));
  }
  kept.append(file.bytes, from);
  return ReplaceFile(files, file, kept, failure);
}

// Trailing Ctrl-Z bytes, the DOS end-of-file mark, are not counted as content.
size_t ContentEnd(const ConfigFile& file) {
  size_t end = file.bytes.size();
  while (end > 0 && file.bytes[end - 1] == '\x1A') --end;
  return end;
}

bool IsConfigBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Folds a to z only, so other bytes must be equal.
bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

// p must stand on the word's start; it is left on the next text after one separator and any
// blanks. In "KEY, value" it moves from 0 to 5.
std::string_view NextWord(std::string_view s, size_t& p) {
  const size_t start = p;
  while (p < s.size() && !IsConfigBlank(s[p]) && s[p] != ',') ++p;
  const std::string_view word = s.substr(start, p - start);
  if (p < s.size()) ++p;
  while (p < s.size() && IsConfigBlank(s[p])) ++p;
  return word;
}

// A line whose first non-blank is not an ASCII letter, such as a comment or an empty line, gives
// false. A keyword without a value gives true and an empty value.
bool ConfigKeyValue(std::string_view line, std::string_view& key, std::string_view& value) {
  size_t p = 0;
  while (p < line.size() && IsConfigBlank(line[p])) ++p;
  const char c = p < line.size() ? line[p] : '\0';
  if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  key = NextWord(line, p);
  while (!key.empty() && key.back() == ',') key.remove_suffix(1);
  size_t end = p;
  // A semicolon ends the value unless it is quoted, and a quote after a backslash does not count.
  // NAME "a;b" ; note gives "a;b" with its quotes kept.
  for (bool quoted = false; end < line.size() && (quoted || line[end] != ';'); ++end)
    if (line[end] == '"' && line[end - 1] != '\\') quoted = !quoted;
  while (end > p && static_cast<unsigned char>(line[end - 1]) <= ' ') --end;
  value = line.substr(p, end - p);
  return true;
}

// value may be overwritten even when the keyword differs, so use it only after true.
bool KeywordValue(std::string_view line, std::string_view keyword, std::string_view& value) {
  std::string_view key;
  return ConfigKeyValue(line, key, value) && SameLetters(key, keyword);
}

}  // namespace kestro
