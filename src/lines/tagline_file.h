// A tagline file opened whole for editing (kestro --edit): its bytes are kept for the
// run and every line of it that is not empty becomes a list line pointing at them, so
// that what the list becomes is written back with each untouched line's own bytes and
// line end. Empty lines, a byte-order mark, a Ctrl-Z and what follows it, and a missing
// last line end are not lines of the list; they stay in the file as they were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lines/line_list.h"

namespace kestro {

enum class LineEnd : uint8_t { None, CrLf, Lf, Cr };

// GoldED+ draws at most this many bytes of a tagline; the rest is cut off.
constexpr size_t GoldedTaglineBytes = 79;

class TaglineFile {
 public:
  // Takes the file's bytes and fills `list` (emptied first) with its lines in file order.
  void Load(std::string bytes, LineList& list);
  const std::string& bytes() const { return bytes_; }

  // The bytes the list stands for now, as the file will hold them.
  std::string Compose(const LineList& list) const;

  // A line's every byte (a node holds at most MaxNodeBytes of them) and its own end.
  std::string_view WholeText(const LineNode* node) const;
  LineEnd EndOf(const LineNode* node) const;
  // More bytes than GoldED+ takes of a tagline.
  bool TooLong(const LineNode* node) const { return WholeText(node).size() > GoldedTaglineBytes; }

  // Gives a node a new text; it keeps its line end and the empty lines that followed it.
  void SetEdited(LineList& list, LineNode* node, std::string_view text);
  // A line of text that was not in the file (another run's, taken in on saving): it
  // ends as the file's lines do.
  LineNode* AppendNew(LineList& list, std::string_view text);

  // What a text line of the file ends with when it has no end of its own.
  std::string_view DefaultEnd() const;
  // Where the line the node stands for started in the file; npos for a new one.
  size_t OriginOf(const LineNode* node) const;

 private:
  struct Edited {
    std::string text;
    LineEnd end = LineEnd::None;
    size_t origin = std::string::npos;  // where the line it replaced starts in bytes_
  };

  bool InFile(const char* p) const { return p >= bytes_.data() && p < bytes_.data() + contentEnd_; }
  const Edited* EditedOf(const LineNode* node) const;
  // The empty lines after the line that starts at `origin`: the bytes up to the next line.
  std::string_view EmptiesAfter(size_t origin) const;
  void WriteLine(std::string& out, const LineNode* node, bool last) const;
  std::vector<size_t> LineStarts() const;  // where each line of the file starts

  std::string bytes_;
  size_t headEnd_ = 0;     // a byte-order mark and the empty lines before the first line
  size_t contentEnd_ = 0;  // the first Ctrl-Z, or the end
  size_t tailStart_ = 0;   // the empty lines after the last line, the Ctrl-Z and after
  bool missingFinalEnd_ = false;
  bool emptiesBetween_ = false;  // empty lines between two lines
  LineEnd style_ = LineEnd::CrLf;
  std::deque<Edited> edits_;
  std::unordered_map<const char*, const Edited*> editIndex_;
};

}  // namespace kestro
