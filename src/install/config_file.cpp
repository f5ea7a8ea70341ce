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

std::string_view ConfigFile::LineEnd() const {
  for (const ConfigLine& line : lines)
    if (line.end > line.textEnd) return bytes[line.textEnd] == '\n' ? "\n" : "\r\n";
  return "\n";
}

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
    int e = files.Injected(FileOp::Read, file.hostPath);
    size_t got = 0;
    if (!e) e = host::Read(fd, chunk.data(), chunk.size(), got);
    if (e) {
      host::Close(fd);
      return failed(e, FileOp::Read);
    }
    if (got == 0) break;
    file.bytes.append(chunk, 0, got);
  }
  if (int e = files.CloseRead(file.hostPath, fd)) return failed(e, FileOp::Close);
  file.lines = SplitLines(file.bytes);
  return true;
}

bool RewriteWithout(DosFiles& files, const ConfigFile& file, const std::vector<ByteRange>& cuts,
                    IoFailure& failure) {
  std::vector<ByteRange> sorted = cuts;
  std::sort(sorted.begin(), sorted.end(), [](const ByteRange& a, const ByteRange& b) { return a.begin < b.begin; });
  std::string kept;
  kept.reserve(file.bytes.size());
  size_t from = 0;
  for (const ByteRange& cut : sorted) {
    if (cut.begin > from) kept.append(file.bytes, from, cut.begin - from);
    from = std::max(from, std::min(cut.end, file.bytes.size()));
  }
  kept.append(file.bytes, from);

  TextWriter temp(files);
  if (int e = temp.CreateTempBeside(file.name)) {
    failure = {e, FileOp::Create, temp.hostPath().empty() ? file.hostPath : temp.hostPath()};
    return false;
  }
  auto failed = [&](int e, FileOp op, const std::string& path) {
    temp.Close();
    files.Erase(temp.hostPath());
    failure = {e, op, path};
    return false;
  };
  // The temporary file already has the owner and rights of the file it replaces: GoldED's
  // files are often the sysop's while this runs as root.
  if (int e = temp.Write(kept)) return failed(e, FileOp::Write, temp.hostPath());
  if (int e = temp.Sync()) return failed(e, FileOp::Flush, temp.hostPath());
  if (int e = temp.Close()) return failed(e, FileOp::Close, temp.hostPath());
  if (int e = files.Rename(temp.hostPath(), file.name)) return failed(e, FileOp::Rename, file.hostPath);
  return true;
}

}  // namespace kestro
