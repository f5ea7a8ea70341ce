// An in-memory machine for tests: readable cells and cursor, scripted keys, a virtual
// clock that moves one tick whenever the program waits with no key at hand.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"
#include "platform/machine.h"

namespace kestro {

class HeadlessMachine : public Machine {
 public:
  // --- the script, consumed in order -------------------------------------------
  HeadlessMachine& Key(uint8_t byte);                        // one plain key byte
  HeadlessMachine& Keys(std::initializer_list<uint8_t> bytes);
  HeadlessMachine& Extended(uint8_t scanCode);               // 0, then the scan code
  HeadlessMachine& Type(std::string_view cp437);             // each byte as a key
  // Characters typed on a terminal (UTF-8 here): each one reaches the program as its
  // bytes in keyCharset() at the time it is read, or not at all, as the terminal gives it.
  HeadlessMachine& TypeText(std::string_view utf8);
  HeadlessMachine& Ticks(uint64_t n);                        // let n ticks pass first
  HeadlessMachine& Then(std::function<void()> step);         // run a check at this point
  // Time passes on the clock without a tick running: a step that takes long.
  void Elapse(int64_t nanos) { elapsedNanos_ += nanos; }
  bool ScriptDone() const { return script_.empty(); }

  // --- what the program did ----------------------------------------------------
  std::string stdoutBytes;      // everything written to standard output (CP437)
  std::string stderrBytes;      // everything written to standard error (CP437)
  std::vector<uint64_t> bells;  // tick number of each bell
  uint64_t presents = 0;
  int setTextModeCalls = 0;
  bool restored = false;
  uint64_t ticks() const { return ticks_; }

  // Rows as UTF-8 text (glyphs as the terminal shows them) and attribute maps.
  std::string Row(int row) const;
  // Raw CP437 bytes; a message character that CP437 lacks as "?".
  std::string Text(int row, int column, int length) const;
  std::string Screen() const;                               // the picture's rows joined by '\n'
  std::vector<uint8_t> Attrs(int row, int column, int length) const;

  // The terminal is now this size (80x25 at the start): the picture takes its rows.
  void Resize(int columns, int rows);
  int terminalColumns = ScreenColumns;
  int terminalRows = ScreenRows;

  // --- configuration -----------------------------------------------------------
  TimeOfDay startTime{12, 0, 0};
  uint64_t seed = 1;
  // What FullScreenUnavailable answers: a terminal without cursor addressing.
  std::string fullScreenUnavailable;
  // Fails a test instead of hanging when a program waits forever.
  uint64_t maxTicks = 10'000'000;

  // --- Machine -----------------------------------------------------------------
  void SetTextMode() override;
  void RestoreTerminal() override;
  void WriteStdout(std::string_view cp437) override;
  void WriteStderr(std::string_view cp437) override;
  std::string FullScreenUnavailable() override { return fullScreenUnavailable; }
  bool PollKey(uint8_t& key) override;
  bool KeyQueued() override;
  bool PressedKeyQueued() override;
  // A hang-up: set by a test (or a step of its script).
  bool InputEnded() override { return hungUp; }
  bool hungUp = false;
  void Present() override { ++presents; }
  void Wait() override;
  void WaitForTick() override;  // one tick passes even with a key at the front
  TimeOfDay LocalTime() override;
  int64_t ElapsedNanos() override { return static_cast<int64_t>(ticks_) * TickNanos + elapsedNanos_; }
  uint64_t RandomSeed() override { return seed; }
  void Bell() override { bells.push_back(ticks_); }

 protected:
  uint64_t TicksElapsed() override { return ticks_; }

 private:
  struct Step {
    enum Kind { KeyByte, Pause, Call, Typed } kind;
    uint8_t byte = 0;
    char32_t ch = 0;
    uint64_t ticks = 0;
    std::function<void()> call;
  };
  void RunCalls();
  void Advance();

  std::deque<Step> script_;
  uint64_t ticks_ = 0;
  int64_t elapsedNanos_ = 0;
};

}  // namespace kestro
