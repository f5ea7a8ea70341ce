#include "driver/area_scan.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <string_view>
#include <vector>

#include "bases/kludges.h"
#include "bases/message_base.h"
#include "browser/run.h"
#include "driver/start_boxes.h"
#include "lines/comparison_key.h"
#include "lines/scanning.h"
#include "platform/charset.h"
#include "platform/dos_files.h"
#include "platform/fatal.h"
#include "platform/line_starts.h"
#include "screen/primitives.h"

namespace kestro {

namespace {

constexpr uint8_t ReadingBoxAttr = 0x1F;
// A message line is looked at up to what a line of 255 characters takes in UTF-8.
constexpr size_t LineBytes = 4 * 255;
// How often the keyboard is looked at and the count in the box is written.
constexpr uint32_t KeyCheckEvery = 64;
constexpr uint32_t BoxUpdateEvery = 512;

std::string Padded(uint32_t n, size_t width) {
  std::string s = std::to_string(n);
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

void ShowAreaBox(Machine& m, uint32_t done, uint32_t total) {
  const size_t width = std::to_string(total).size();
  const std::string inner = "  Reading messages: " + Padded(done, width) + " of " + std::to_string(total) + "  ";
  DrawBox(m, (ScreenColumns - static_cast<int>(inner.size()) - 2) / 2, inner, ReadingBoxAttr);
  WaitRetrace(m);
}

bool StartsWith(std::string_view s, std::string_view word) { return s.substr(0, word.size()) == word; }

// The line in `to`, up to its first `chars` characters; a letter `to` lacks, or a byte
// no letter of `from` stands for, becomes "?".
bool Convert(Charset from, Charset to, std::string_view in, std::string& out, size_t chars = SIZE_MAX) {
  out.clear();
  bool lost = false;
  for (size_t i = 0; i < in.size() && chars-- > 0;) {
    if (from == Charset::Utf8 && static_cast<uint8_t>(in[i]) < 0x80) {  // ASCII in every set
      out += in[i++];
      continue;
    }
    const CharAt c = DecodeChar(from, in, i);
    i += c.length;
    if (IsEscape(c.ch) || !EncodeChar(to, c.ch, out)) {
      out += '?';
      lost = true;
    }
  }
  return lost;
}

// Convert from each set of one byte a character into one such set, as tables made when
// first asked for: what each byte becomes, Lost where it becomes "?".
class ByteMaps {
 public:
  static constexpr int16_t Lost = -1;
  using Map = std::array<int16_t, 256>;

  explicit ByteMaps(Charset to) : to_(to) {}
  // Null unless both sets take one byte a character.
  const Map* From(Charset from) {
    if (IsMultiByte(from) || IsMultiByte(to_)) return nullptr;
    std::optional<Map>& map = maps_[static_cast<size_t>(from)];
    if (!map) {
      map.emplace();
      std::string out;
      for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        const bool lost = Convert(from, to_, std::string_view(&byte, 1), out);
        (*map)[static_cast<size_t>(b)] = lost || out.size() != 1 ? Lost : static_cast<uint8_t>(out[0]);
      }
    }
    return &*map;
  }

 private:
  const Charset to_;
  std::array<std::optional<Map>, CharsetCount> maps_;
};

bool Convert(const ByteMaps::Map& map, std::string_view in, std::string& out, size_t chars = SIZE_MAX) {
  out.resize(std::min(in.size(), chars));
  bool lost = false;
  for (size_t i = 0; i < out.size(); ++i) {
    const int16_t b = map[static_cast<uint8_t>(in[i])];
    lost = lost || b == ByteMaps::Lost;
    out[i] = b == ByteMaps::Lost ? '?' : static_cast<char>(b);
  }
  return lost;
}

class AreaScanner {
 public:
  AreaScanner(Run& run, std::vector<uint64_t>&& known)
      : run_(run), known_(std::move(known)), maps_(run.settings.charset) {
    if (CollectedLineStarts(run.lines, run.settings, starts_, &next_)) {
      filter_ = &starts_;
      places_ = PlacesOf(starts_, &next_);
      indexed_ = CanIndexLineStarts(places_);
    }
  }

  void Message(const BaseMessage& message) {
    run_.area.seen.StartMessage();
    const Charset target = run_.settings.charset;
    Charset set = target;
    const std::optional<Charset> named = MessageCharset(message);
    if (named) set = *named;
    // A message that names no set is guessed line by line: a quote of CP866 bytes does
    // not make its UTF-8 tagline CP437.
    const bool eachLine = !named && run_.area.guessedSets;
    const std::string_view text = message.text;
    // Most messages end their lines with CR alone; only the others are looked at for LF.
    const bool lineFeeds = std::memchr(text.data(), '\n', text.size()) != nullptr;
    if (indexed_ && !eachLine && set == target) {
      ScanIndexed(text, lineFeeds);
      return;
    }
    bool first = true;
    for (size_t pos = 0; pos < text.size();) {
      const char* p = text.data() + pos;
      const size_t rest = text.size() - pos;
      const size_t length = LineLength(p, rest, lineFeeds);
      pos += length + 1;
      if (lineFeeds && length < rest && p[length] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
      std::string_view line(p, length);
      const bool wasFirst = std::exchange(first, false);
      if (line.empty()) {
        if (!filter_) Collect(line, false);
        continue;
      }
      if (IsNoText(line, wasFirst)) continue;
      // The first bytes pass most lines over: those of a message in the file's set as
      // they are, and in ASCII, which reads the same in every set.
      const bool asIs = !eachLine && set == target;
      const bool ascii = !asIs && AsciiHead(line);
      if (filter_ && (asIs || ascii) && !MayCollect(line)) continue;
      const Charset from = eachLine ? (IsUtf8Text(line) ? Charset::Utf8 : Charset::Cp437) : set;
      const bool convert = from != target;
      if (filter_ && !asIs && !ascii && !convert && !MayCollect(line)) continue;
      line = line.substr(0, LineBytes);
      bool lost = false;
      if (convert) {
        // Most such lines are text: their first characters alone say so. Each character
        // gives at least one byte, and the first bytes are those of the whole line.
        const ByteMaps::Map* map = maps_.From(from);
        if (filter_ && !ascii) {
          if (map) Convert(*map, line, converted_, next_.size() + 2);
          else Convert(from, target, line, converted_, next_.size() + 2);
          if (!MayCollect(converted_)) continue;
        }
        lost = map ? Convert(*map, line, converted_) : Convert(from, target, line, converted_);
        line = converted_;
      }
      Collect(line, lost);
    }
  }

  // A message in the file's set: only the lines whose first bytes the index marks are
  // looked at, as MayCollect would have passed over the others.
  void ScanIndexed(std::string_view text, bool lineFeeds) {
    // A window at a time, copied with room behind it (the pass reads past its last
    // stretch; bytes of 0 there start and hold nothing), so that a message of any size
    // costs no more than a window. A line found is read from the message itself.
    constexpr size_t Window = 64 * 1024;
    for (size_t at = 0; at < text.size(); at += Window) {
      const size_t bytes = std::min(Window, text.size() - at);
      const size_t chunks = (bytes + StartsChunk - 1) / StartsChunk;
      const size_t copied = std::min(bytes + StartsReach, text.size() - at);
      padded_.assign(text.begin() + static_cast<std::ptrdiff_t>(at), text.begin() + static_cast<std::ptrdiff_t>(at + copied));
      padded_.resize(chunks * StartsChunk + StartsReach, '\0');
      marks_.resize(chunks);
      filled_.resize(chunks / 64 + 1);
      const bool lineStart = at == 0 || text[at - 1] == '\r' || text[at - 1] == '\n';
      IndexLineStarts(padded_.data(), chunks, places_, lineStart, marks_.data(), filled_.data());
      for (size_t c = 0; c < chunks; ++c) {
        for (uint64_t m = marks_[c]; m; m &= m - 1) {
          const size_t start = at + c * StartsChunk + static_cast<size_t>(__builtin_ctzll(m));
          if (start >= at + bytes) break;
          const char* p = text.data() + start;
          const std::string_view line(p, LineLength(p, text.size() - start, lineFeeds));
          if (IsNoText(line, start == 0) || !MayCollect(line)) continue;
          Collect(line.substr(0, LineBytes), false);
        }
      }
    }
  }

  // An echo's messages name a few sets again and again: the sets of the first names
  // met are kept.
  std::optional<Charset> MessageCharset(const BaseMessage& message) {
    const std::optional<std::string_view> name = KludgeCharsetName(message.control, message.text);
    if (!name) return std::nullopt;
    for (const auto& [known, set] : names_)
      if (known == *name) return set;
    const std::optional<Charset> set = CharsetNamed(*name);
    if (names_.size() < KeptNames) names_.emplace_back(*name, set);
    return set;
  }

  // The lines the tagline file already holds go; the count of them stays.
  uint32_t LeaveOutKnown() {
    if (known_.empty()) return 0;
    run_.lines.scannedKeys.Clear();  // it points at the nodes that go
    LineList& list = run_.lines.lineList;
    uint32_t left = 0;
    for (LineNode* n = list.head(); n;) {
      LineNode* next = n->next;
      if (std::binary_search(known_.begin(), known_.end(), KeyHash(n->text(), run_.settings.charset))) {
        list.Unlink(n);
        ++left;
      }
      n = next;
    }
    return left;
  }

 private:
  void Collect(std::string_view line, bool lost) {
    const int32_t before = run_.lines.lineList.count();
    LineNode* node = ScanLine(run_.lines, run_.settings, line);
    if (!node) return;
    // A "?" the conversion made may lie in the part that was cut off.
    lost = lost && node->text().find('?') != std::string_view::npos;
    run_.area.seen.See(node, run_.lines.lineList.count() != before, lost);
  }

  // Up to the line's CR, or its LF in a message that has them.
  static size_t LineLength(const char* p, size_t rest, bool lineFeeds) {
    const void* cr = std::memchr(p, '\r', rest);
    size_t length = cr ? static_cast<size_t>(static_cast<const char*>(cr) - p) : rest;
    if (lineFeeds)
      if (const void* lf = std::memchr(p, '\n', length)) length = static_cast<size_t>(static_cast<const char*>(lf) - p);
    return length;
  }

  // Kludges, SEEN-BY and the AREA: line of an echomail *.MSG are no text.
  static bool IsNoText(std::string_view line, bool first) {
    const auto lead = static_cast<uint8_t>(line[0]);
    return lead == 0x01 || (lead == 'S' && StartsWith(line, "SEEN-BY:")) || (first && StartsWith(line, "AREA:"));
  }

  // The bytes MayCollect looks at are all ASCII.
  bool AsciiHead(std::string_view line) const { return IsAscii(line.substr(0, next_.size() + 1)); }

  // A line must be longer than every prefix, and its first bytes must be able to begin
  // one.
  bool MayCollect(std::string_view line) const {
    if (line.size() <= next_.size() + 1 || !(*filter_)[static_cast<uint8_t>(line[0])]) return false;
    for (size_t k = 0; k < next_.size(); ++k)
      if (!next_[k][static_cast<uint8_t>(line[k + 1])]) return false;
    return true;
  }

  Run& run_;
  std::vector<uint64_t> known_;
  std::array<bool, 256> starts_{};
  std::vector<std::array<bool, 256>> next_;
  const std::array<bool, 256>* filter_ = nullptr;
  StartPlaces places_;  // the index's, from the same tables
  bool indexed_ = false;  // the index takes them here
  std::vector<char> padded_;
  std::vector<uint64_t> marks_, filled_;
  std::string converted_;
  ByteMaps maps_;
  static constexpr size_t KeptNames = 8;
  std::vector<std::pair<std::string, std::optional<Charset>>> names_;  // CHRS names and their sets
};

std::vector<uint64_t> KnownKeys(Run& run) {
  std::vector<uint64_t> keys;
  if (!run.area.onlyNew) return keys;
  const Charset set = run.settings.charset;
  const std::string path = run.output.outputPath();
  TextReader reader(run.machine.Files());
  if (reader.Open(path) != 0) return keys;  // none yet: nothing is known
  std::string line;
  while (reader.ReadLine(line, IsMultiByte(set) ? MaxLineText * 4 : MaxLineText))
    keys.push_back(KeyHash(CutChars(set, line, MaxLineText), set));
  if (reader.error()) FatalFile(reader.error(), FileOp::Read, path);
  CheckFile(reader.Close(), FileOp::Close, path);
  std::sort(keys.begin(), keys.end());
  return keys;
}


}  // namespace

void PrepareArea(Run& run) {
  if (run.settings.guessSets) {
    // The messages' lines are converted into one set: the tagline file's, UTF-8 when
    // every line is valid UTF-8 and one holds a character of more bytes.
    bool valid = true, multiByte = false;
    const std::string path = run.output.outputPath();
    TextReader reader(run.machine.Files());
    if (reader.Open(path) == 0) {
      std::string line, whole;
      while (reader.ReadLine(line, 0, &whole)) {
        valid = valid && IsValidUtf8(whole);
        multiByte = multiByte || IsUtf8Text(whole);
      }
      if (reader.error()) FatalFile(reader.error(), FileOp::Read, path);
      CheckFile(reader.Close(), FileOp::Close, path);
    }
    run.settings.charset = valid && multiByte ? Charset::Utf8 : Charset::Cp437;
    run.settings.guessSets = false;
    run.area.guessedSets = true;
  }
  // The editor types what the tagline file's lines can hold.
  run.machine.SetKeyCharset(run.settings.charset);
}

void ScanArea(Run& run, MessageBase& base, const std::string& path) {
  Machine& m = run.machine;
  AreaFacts& area = run.area;
  area.total = static_cast<uint32_t>(base.total());
  AreaScanner scanner(run, KnownKeys(run));
  ShowAreaBox(m, 0, area.total);
  uint32_t done = 0;
  // Without any terminal (a script, a benchmark) the whole area is read; one that goes
  // while the area is read leaves nobody to browse it.
  const bool hadInput = !m.InputEnded();
  BaseMessage message;
  for (;;) {
    const MessageBase::Got got = base.Next(message);
    if (got == MessageBase::Got::End) break;
    ++done;
    if (got == MessageBase::Got::Spoiled) ++area.skipped;
    if (got == MessageBase::Got::Message) {
      ++area.read;
      scanner.Message(message);
    }
    if (done % KeyCheckEvery == 0 && ((hadInput && m.InputEnded()) || StopKeyPressed(m))) {
      area.stopped = done < area.total;
      break;
    }
    if (done % BoxUpdateEvery == 0) ShowAreaBox(m, done, area.total);
  }
  if (base.error()) FatalFile(base.error(), FileOp::Read, path);
  area.leftOut = scanner.LeaveOutKnown();
  // The duplicate check is done with; the counts' table is not made beside it.
  run.lines.scannedKeys.Clear();
  area.seen.Settle(run.lines.lineList);
}

}  // namespace kestro
