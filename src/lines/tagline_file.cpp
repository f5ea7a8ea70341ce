#include "lines/tagline_file.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kestro {

namespace {

constexpr char CtrlZ = '\x1A';
constexpr std::string_view Bom = "\xEF\xBB\xBF";

bool IsEndByte(char c) { return c == '\r' || c == '\n'; }

std::string_view EndBytes(LineEnd end) {
  switch (end) {
    case LineEnd::CrLf: return "\r\n";
    case LineEnd::Lf: return "\n";
    case LineEnd::Cr: return "\r";
    case LineEnd::None: break;
  }
  return {};
}

// The end that starts at `at` (before `limit`).
LineEnd EndAt(const std::string& bytes, size_t at, size_t limit) {
  if (at >= limit) return LineEnd::None;
  if (bytes[at] == '\n') return LineEnd::Lf;
  if (bytes[at] != '\r') return LineEnd::None;
  return at + 1 < limit && bytes[at + 1] == '\n' ? LineEnd::CrLf : LineEnd::Cr;
}

// The next CR or LF at or after `from`, `limit` for none. Each kind is searched for once
// and remembered, so a file of lone CRs (or of LFs) is not searched to its end per line.
class EndFinder {
 public:
  EndFinder(const std::string& bytes, size_t limit) : bytes_(bytes), limit_(limit) {}
  size_t Next(size_t from) {
    if (nextCr_ < from || nextCr_ == npos) nextCr_ = Find('\r', from);
    if (nextLf_ < from || nextLf_ == npos) nextLf_ = Find('\n', from);
    return std::min(nextCr_, nextLf_);
  }

 private:
  static constexpr size_t npos = std::string::npos;
  size_t Find(char c, size_t from) const {
    if (from >= limit_) return limit_;
    const void* p = std::memchr(bytes_.data() + from, c, limit_ - from);
    return p ? static_cast<size_t>(static_cast<const char*>(p) - bytes_.data()) : limit_;
  }
  const std::string& bytes_;
  size_t limit_;
  size_t nextCr_ = npos;
  size_t nextLf_ = npos;
};

// Appends bytes after others. A lone CR followed by bytes that start with an LF would
// read as one CR LF, and the empty line after it would be lost: that CR's end becomes
// CR LF.
void Append(std::string& out, std::string_view bytes) {
  if (!bytes.empty() && bytes.front() == '\n' && !out.empty() && out.back() == '\r') out.push_back('\n');
  out.append(bytes);
}

}  // namespace

void TaglineFile::Load(std::string bytes, LineList& list) {
  list.Free();
  edits_.clear();
  editIndex_.clear();
  bytes_ = std::move(bytes);
  const void* z = std::memchr(bytes_.data(), CtrlZ, bytes_.size());
  contentEnd_ = z ? static_cast<size_t>(static_cast<const char*>(z) - bytes_.data()) : bytes_.size();

  size_t pos = std::string_view(bytes_).substr(0, contentEnd_).starts_with(Bom) ? Bom.size() : 0;
  while (pos < contentEnd_ && IsEndByte(bytes_[pos])) ++pos;
  headEnd_ = pos;
  tailStart_ = pos;
  missingFinalEnd_ = false;
  emptiesBetween_ = false;
  style_ = LineEnd::None;

  EndFinder finder(bytes_, contentEnd_);
  while (pos < contentEnd_) {
    const size_t start = pos;
    const size_t end = finder.Next(start);
    const LineEnd lineEnd = EndAt(bytes_, end, contentEnd_);
    if (style_ == LineEnd::None) style_ = lineEnd;
    list.InsertRefBefore(nullptr, std::string_view(bytes_).substr(start, end - start), LineKind::Tagline);
    pos = end + EndBytes(lineEnd).size();
    tailStart_ = pos;
    missingFinalEnd_ = lineEnd == LineEnd::None;
    const size_t afterEnd = pos;
    while (pos < contentEnd_ && IsEndByte(bytes_[pos])) ++pos;
    // Empty lines after the last line stay at the end of the file.
    if (pos > afterEnd && pos < contentEnd_) emptiesBetween_ = true;
  }
  if (style_ == LineEnd::None) style_ = LineEnd::CrLf;
}

std::vector<size_t> TaglineFile::LineStarts() const {
  std::vector<size_t> starts;
  EndFinder finder(bytes_, contentEnd_);
  for (size_t pos = headEnd_; pos < tailStart_;) {
    starts.push_back(pos);
    const size_t end = finder.Next(pos);
    pos = end + EndBytes(EndAt(bytes_, end, contentEnd_)).size();
    while (pos < tailStart_ && IsEndByte(bytes_[pos])) ++pos;
  }
  return starts;
}

std::string_view TaglineFile::DefaultEnd() const { return EndBytes(style_); }

const TaglineFile::Edited* TaglineFile::EditedOf(const LineNode* node) const {
  if (editIndex_.empty()) return nullptr;
  const auto it = editIndex_.find(node->text().data());
  return it == editIndex_.end() ? nullptr : it->second;
}

std::string_view TaglineFile::WholeText(const LineNode* node) const {
  const std::string_view text = node->text();
  if (!text.empty() && InFile(text.data())) {
    // A node holds all of a shorter line; a longer one goes on to its line end.
    if (text.size() < MaxNodeBytes) return text;
    const size_t start = static_cast<size_t>(text.data() - bytes_.data());
    size_t end = start;
    while (end < contentEnd_ && !IsEndByte(bytes_[end])) ++end;
    return std::string_view(bytes_).substr(start, end - start);
  }
  if (const Edited* e = EditedOf(node)) return e->text;
  return text;
}

LineEnd TaglineFile::EndOf(const LineNode* node) const {
  const std::string_view text = node->text();
  if (!text.empty() && InFile(text.data())) {
    const std::string_view whole = WholeText(node);
    return EndAt(bytes_, static_cast<size_t>(whole.data() - bytes_.data()) + whole.size(), contentEnd_);
  }
  if (const Edited* e = EditedOf(node)) return e->end;
  return style_;
}

size_t TaglineFile::OriginOf(const LineNode* node) const {
  const std::string_view text = node->text();
  if (!text.empty() && InFile(text.data())) return static_cast<size_t>(text.data() - bytes_.data());
  if (const Edited* e = EditedOf(node)) return e->origin;
  return std::string::npos;
}

std::string_view TaglineFile::EmptiesAfter(size_t origin) const {
  size_t end = origin;
  while (end < contentEnd_ && !IsEndByte(bytes_[end])) ++end;
  size_t from = end + EndBytes(EndAt(bytes_, end, contentEnd_)).size();
  size_t to = from;
  while (to < tailStart_ && IsEndByte(bytes_[to])) ++to;
  if (from > to) from = to;
  return std::string_view(bytes_).substr(from, to - from);
}

void TaglineFile::SetEdited(LineList& list, LineNode* node, std::string_view text) {
  Edited e;
  e.text = std::string(text);
  e.end = EndOf(node);
  e.origin = OriginOf(node);
  edits_.push_back(std::move(e));
  const Edited& kept = edits_.back();
  editIndex_[kept.text.data()] = &kept;
  list.SetRef(node, kept.text);
}

LineNode* TaglineFile::AppendNew(LineList& list, std::string_view text) {
  Edited e;
  e.text = std::string(text);
  e.end = style_;
  edits_.push_back(std::move(e));
  const Edited& kept = edits_.back();
  editIndex_[kept.text.data()] = &kept;
  return list.InsertRefBefore(nullptr, kept.text, LineKind::Tagline);
}

void TaglineFile::WriteLine(std::string& out, const LineNode* node, bool last) const {
  Append(out, WholeText(node));
  const LineEnd end = EndOf(node);
  // The file's missing last line end stays missing, whichever line is last now; a line
  // without an end of its own that is no longer last gets the file's.
  if (last && missingFinalEnd_) return;
  Append(out, end == LineEnd::None ? EndBytes(style_) : EndBytes(end));
}

std::string TaglineFile::Compose(const LineList& list) const {
  std::string out;
  out.reserve(bytes_.size() + bytes_.size() / 8 + 64);
  out.append(bytes_, 0, headEnd_);
  if (!emptiesBetween_) {
    for (const LineNode* n = list.head(); n; n = n->next) WriteLine(out, n, !n->next);
    Append(out, std::string_view(bytes_).substr(tailStart_));
    return out;
  }

  // Empty lines follow the line they followed in the file; those of a line deleted go
  // with the nearest line before it that is still there (or to the top).
  const std::vector<size_t> starts = LineStarts();
  const size_t lines = starts.size();
  const auto indexOf = [&](size_t origin) {
    const auto it = std::lower_bound(starts.begin(), starts.end(), origin);
    return it != starts.end() && *it == origin ? static_cast<size_t>(it - starts.begin()) : lines;
  };
  std::vector<uint8_t> alive(lines, 0);
  for (const LineNode* n = list.head(); n; n = n->next) {
    const size_t origin = OriginOf(n);
    if (origin != std::string::npos) {
      const size_t i = indexOf(origin);
      if (i < lines) alive[i] = 1;
    }
  }
  std::unordered_map<size_t, std::string> orphans;  // by the index of the line they go after
  size_t lastAlive = lines;                          // lines: the top of the file
  for (size_t i = 0; i < lines; ++i) {
    if (alive[i]) {
      lastAlive = i;
      continue;
    }
    const std::string_view empties = EmptiesAfter(starts[i]);
    if (!empties.empty()) orphans[lastAlive].append(empties);
  }
  if (const auto top = orphans.find(lines); top != orphans.end()) Append(out, top->second);
  for (const LineNode* n = list.head(); n; n = n->next) {
    const size_t origin = OriginOf(n);
    const size_t i = origin == std::string::npos ? lines : indexOf(origin);
    std::string_view empties;
    const std::string* more = nullptr;
    if (i < lines) {
      empties = EmptiesAfter(origin);
      if (const auto it = orphans.find(i); it != orphans.end()) more = &it->second;
    }
    const bool followed = !empties.empty() || more;
    if (!n->next && followed) {
      // Empty lines after it: the line needs its end even where the file had none.
      Append(out, WholeText(n));
      const LineEnd end = EndOf(n);
      Append(out, end == LineEnd::None ? EndBytes(style_) : EndBytes(end));
    } else {
      WriteLine(out, n, !n->next);
    }
    Append(out, empties);
    if (more) Append(out, *more);
  }
  Append(out, std::string_view(bytes_).substr(tailStart_));
  return out;
}

}  // namespace kestro
