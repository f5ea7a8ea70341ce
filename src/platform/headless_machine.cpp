/*
 * Plays a script of keys, pauses and checks to a program as if it ran on a terminal, and keeps
 * what the program drew and wrote. The builder calls append steps to one queue; each polling or
 * waiting method first lets RunCalls clear checks and typed characters off the front, so that a
 * key byte, a pause or nothing is left there. Time moves only in Advance, one tick per wait, and
 * that tick count also drives the clock and the due ticks. Once the script has run out, PollKey
 * answers Esc without end, so that a program's input loops can finish.
 */
#include "platform/headless_machine.h"

#include <stdexcept>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace kestro {

HeadlessMachine& HeadlessMachine::Key(uint8_t byte) {
  script_.push_back({Step::KeyByte, byte, 0, 0, {}});
  return *this;
}

HeadlessMachine& HeadlessMachine::Keys(std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) Key(b);
  return *this;
}

HeadlessMachine& HeadlessMachine::Extended(uint8_t scanCode) { return Key(0).Key(scanCode); }

HeadlessMachine& HeadlessMachine::Type(std::string_view cp437) {
  for (char c : cp437) Key(static_cast<uint8_t>(c));
  return *this;
}

HeadlessMachine& HeadlessMachine::TypeText(std::string_view utf8) {
  for (const char32_t ch : Decode(Charset::Utf8, utf8)) script_.push_back({Step::Typed, 0, ch, 0, {}});
  return *this;
}

HeadlessMachine& HeadlessMachine::Ticks(uint64_t n) {
  // A pause of 0 must not be queued: Advance counts down before it compares, so 0 would wrap round
  // to a huge number of ticks.
  if (n) script_.push_back({Step::Pause, 0, 0, n, {}});
  return *this;
}

HeadlessMachine& HeadlessMachine::Then(std::function<void()> step) {
  script_.push_back({Step::Call, 0, 0, 0, std::move(step)});
  return *this;
}

void HeadlessMachine::RunCalls() {
  while (!script_.empty() && (script_.front().kind == Step::Call || script_.front().kind == Step::Typed)) {
    if (script_.front().kind == Step::Typed) {
      std::string bytes;
      const char32_t ch = script_.front().ch;
      // A letter that TypedBytes refuses reaches the program as an extended key: 0, then
      // NoSuchLetter.
      if (!TypedBytes(keyCharset(), ch, bytes) && IsTypedLetter(ch)) bytes = {'\0', static_cast<char>(scan::NoSuchLetter)};
      script_.pop_front();
      // Pushed last byte first, so that the first one ends up at the front of the script.
      for (auto b = bytes.rbegin(); b != bytes.rend(); ++b)
        script_.push_front({Step::KeyByte, static_cast<uint8_t>(*b), 0, 0, {}});
      continue;
    }
    // Taken off the queue before it runs, so that the step may add to the script itself and does
    // not run again if it throws.
    auto call = std::move(script_.front().call);
    script_.pop_front();
    call();
  }
}

// An empty script counts as a key here, since PollKey will answer Esc; PressedKeyQueued counts
// only a key the script really holds.
bool HeadlessMachine::KeyQueued() {
  RunCalls();
  return script_.empty() || script_.front().kind == Step::KeyByte;
}

bool HeadlessMachine::PressedKeyQueued() {
  RunCalls();
  return !script_.empty() && script_.front().kind == Step::KeyByte;
}

bool HeadlessMachine::PollKey(uint8_t& key) {
  RunCalls();
  if (script_.empty()) {  // end of input: every wait ends
    key = KeyEsc;
    return true;
  }
  // A pause is not shortened by polling; the caller has to wait for it to pass.
  if (script_.front().kind != Step::KeyByte) return false;
  key = script_.front().byte;
  script_.pop_front();
  return true;
}

void HeadlessMachine::Wait() {
  RunCalls();
  if (!script_.empty() && script_.front().kind == Step::KeyByte) return;
  Advance();
}

void HeadlessMachine::WaitForTick() {
  RunCalls();
  Advance();
}

void HeadlessMachine::Advance() {
  if (!script_.empty() && script_.front().kind == Step::Pause && --script_.front().ticks == 0) script_.pop_front();
  // With maxTicks at 5, the sixth tick throws.
  if (++ticks_ > maxTicks) throw std::runtime_error("headless machine: the program waited past maxTicks");
  RunDueTicks();
}

void HeadlessMachine::Resize(int columns, int rows) {
  terminalColumns = columns;
  terminalRows = rows;
  FitPicture(rows);
}

void HeadlessMachine::SetTextMode() {
  ++setTextModeCalls;
  fullScreen = true;
  FillVideo(Cell{});
  SetCursor(0, 0);
}

void HeadlessMachine::RestoreTerminal() {
  restored = true;
  fullScreen = false;
}

void HeadlessMachine::WriteStdout(std::string_view cp437) { stdoutBytes.append(cp437); }

void HeadlessMachine::WriteStderr(std::string_view cp437) { stderrBytes.append(cp437); }

TimeOfDay HeadlessMachine::LocalTime() {
  const uint64_t secs = static_cast<uint64_t>(static_cast<double>(ticks_) / TickHz);
  const uint64_t start = static_cast<uint64_t>(startTime.hours * 3600 + startTime.minutes * 60 + startTime.seconds);
  // Wraps at midnight: a start of 23:59:50 and 15 seconds of ticks give 86405 % 86400 = 5, so
  // 00:00:05. Time added by Elapse does not show here.
  const uint64_t t = (start + secs) % 86400;
  return {static_cast<int>(t / 3600), static_cast<int>(t / 60 % 60), static_cast<int>(t % 60)};
}

std::string HeadlessMachine::Text(int row, int column, int length) const {
  std::string s;
  // A run past the right edge is cut there and does not go on into the next row.
  for (int c = column; c < column + length && c < ScreenColumns; ++c) {
    const Cell& cell = Video()[static_cast<size_t>(row * ScreenColumns + c)];
    if (!IsUnicodeCell(cell)) {
      s += static_cast<char>(cell.ch);
      continue;
    }
    const int b = UnicodeToCp437(CellGlyph(cell));
    s += b >= 0 ? static_cast<char>(b) : '?';
  }
  return s;
}

std::string HeadlessMachine::Row(int row) const {
  std::string s;
  // As a terminal shows it: a wide character once, over its two cells.
  for (int c = 0; c < ScreenColumns; ++c) {
    const Cell& cell = Video()[static_cast<size_t>(row * ScreenColumns + c)];
    // A right half whose left neighbour is no longer wide is not skipped, so it still takes its
    // column.
    if (IsRightHalf(cell) && c > 0 && IsWideCell(Video()[static_cast<size_t>(row * ScreenColumns + c - 1)])) continue;
    AppendUtf8(s, CellGlyph(cell));
  }
  return s;
}

std::string HeadlessMachine::Screen() const {
  std::string s;
  for (int r = 0; r < PictureRows(); ++r) {
    s += Row(r);
    if (r + 1 < PictureRows()) s += '\n';
  }
  return s;
}

std::vector<uint8_t> HeadlessMachine::Attrs(int row, int column, int length) const {
  std::vector<uint8_t> a;
  for (int c = column; c < column + length && c < ScreenColumns; ++c)
    a.push_back(Video()[static_cast<size_t>(row * ScreenColumns + c)].attr);
  return a;
}

}  // namespace kestro
