// The machine on a Windows console: cells written to a screen buffer of its own, keys
// read as console input events, ticks from the performance counter, the console's
// bell as the speaker.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/console_keys.h"
#include "platform/machine.h"

namespace kestro {

struct ConsoleOptions {
  // The full-screen phase in a screen buffer of its own (Kestro), which leaves the
  // user's buffer untouched. Off for INSTALL, whose last picture stays after it ends.
  bool useOwnScreenBuffer = true;
  // Give the user's screen back when the console is closed or the session ends.
  // Only one machine in a process may have it.
  bool handleClose = true;
};

class ConsoleMachine : public Machine {
 public:
  explicit ConsoleMachine(ConsoleOptions options = {});
  ~ConsoleMachine() override;
  ConsoleMachine(const ConsoleMachine&) = delete;
  ConsoleMachine& operator=(const ConsoleMachine&) = delete;

  void SetTextMode() override;
  void RestoreTerminal() override;
  void WriteStdout(std::string_view cp437) override;
  void WriteStderr(std::string_view cp437) override;
  bool PollKey(uint8_t& key) override;
  bool KeyQueued() override;
  bool PressedKeyQueued() override;
  bool InputEnded() override { return inputEnded_; }
  void Present() override;
  void Wait() override;
  void WaitForTick() override;
  TimeOfDay LocalTime() override;
  uint64_t RandomSeed() override;
  void Bell() override;


 protected:
  uint64_t TicksElapsed() override;

 private:
  // Sleeps on the input handle until input or the next tick, then runs the ticks due.
  void Block();
  void ReadInput();
  void FitBuffer();
  void PresentNow();
  // Writes to STD_OUTPUT_HANDLE or STD_ERROR_HANDLE.
  void WriteStreamNow(unsigned long which, bool isConsole, std::string_view cp437);
  int64_t Now() const;

  ConsoleOptions options_;
  // HANDLEs, kept as void* so that this header needs no windows.h.
  void* input_ = nullptr;
  void* output_ = nullptr;  // the user's screen buffer
  void* screen_ = nullptr;  // the one drawn on: our own, or output_
  bool stdoutIsConsole_ = false;
  bool stderrIsConsole_ = false;
  unsigned long savedInputMode_ = 0;
  bool haveInputMode_ = false;
  bool inputEnded_ = false;
  int64_t frequency_ = 1;
  int64_t start_ = 0;

  ConsoleKeys translator_;
  std::deque<uint8_t> keys_;

  ScreenBuffer shown_{};
  bool shownValid_ = false;
  int shownColumn_ = -1, shownRow_ = -1;
  int shownShape_ = -1;
  int originTop_ = 0;  // where the picture starts in the user's buffer (no own buffer)
  std::string heldStdout_;
  std::string heldStderr_;
};

}  // namespace kestro
