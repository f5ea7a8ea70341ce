// The machine on a real terminal: cells drawn on the controlling terminal, keys read
// from it, ticks from the monotonic clock, the terminal bell as the speaker.
#pragma once

#include <termios.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/key_decoder.h"
#include "platform/machine.h"
#include "platform/screen_writer.h"

namespace kestro {

struct TerminalOptions {
  // The full-screen phase on the alternate screen (Kestro). Off for INSTALL, whose
  // last picture stays on the normal screen after it ends.
  bool useAlternateScreen = true;
  // The picture as tall as the terminal and centred across it (Kestro); otherwise
  // 80x25 at its top-left (INSTALL).
  bool fitTerminal = true;
  // The terminal to draw on and read from; tests may name a pseudo-terminal.
  std::string ttyPath = "/dev/tty";
  // Restore the terminal on termination and crash signals, follow resizes and stops.
  // Only one machine in a process may have them.
  bool handleSignals = true;
};

class TerminalMachine : public Machine {
 public:
  explicit TerminalMachine(TerminalOptions options = {});
  ~TerminalMachine() override;
  TerminalMachine(const TerminalMachine&) = delete;
  TerminalMachine& operator=(const TerminalMachine&) = delete;

  void SetTextMode() override;
  void RestoreTerminal() override;
  // Text for standard output (CP437, DOS line ends) goes out in the terminal's set (UTF-8
  // or the locale's 8-bit set) with LF line ends.
  // While the full-screen phase owns the same terminal it is held back and written
  // once the terminal is restored, so that it neither breaks the picture nor is lost.
  void WriteStdout(std::string_view cp437) override;
  // Standard error, the same way and held back the same way.
  void WriteStderr(std::string_view cp437) override;
  // A terminal without cursor addressing (TERM unset, dumb, or no cup) gets no picture.
  std::string FullScreenUnavailable() override { return noCursorAddressing_; }
  void WriteStdoutName(std::string_view name) override;
  void WriteStderrName(std::string_view name) override;
  bool PollKey(uint8_t& key) override;
  bool KeyQueued() override;
  bool PressedKeyQueued() override;
  bool InputEnded() override {
    if (!decoder_.ended()) ReadInput(0);
    return decoder_.ended();
  }
  void Present() override;
  void Wait() override;
  void WaitForTick() override;
  TimeOfDay LocalTime() override;
  uint64_t RandomSeed() override;
  void Bell() override;

  bool hasTerminal() const { return tty_ >= 0; }
  // The key source has ended (no terminal, or it went away): every key is Esc now.
  bool inputEnded() const { return decoder_.ended(); }
  const TerminalCaps& caps() const { return writer_.caps(); }

 protected:
  uint64_t TicksElapsed() override;

 private:
  void ReadCapabilities();
  void EnterRawMode();
  void LeaveRawMode();
  // Sleeps in poll() until input, a signal, the next tick or a pending deadline
  // (a lone ESC, a held-back frame), then runs the ticks that fell due.
  void Block();
  void ReadInput(int timeoutMillis);
  void HandleSignals();
  void QuerySize();
  // The picture's height and place from the terminal's size.
  void FollowSize();
  bool TooSmall() const;
  bool OnAlternateScreen() const;
  // Something differs from what the terminal shows.
  bool FrameWaiting() const;
  void PresentNow();
  void WriteTty(std::string_view bytes);
  void TryWriteTty(std::string_view bytes);  // one attempt whatever state the terminal is in
  void WriteFd(int fd, std::string_view bytes);
  // To fd 1 or 2, held back while the picture owns that terminal.
  void WriteOut(int fd, std::string_view bytes);
  // Keys that would act on a picture the terminal is too small to show are dropped;
  // Esc stays, as it leaves, cancels or aborts and loses nothing.
  void DropUnseenKeys();
  void LostTerminal();
  std::string EnterSequence() const;
  // atMachineCursor: the normal end, which leaves the shell at the program's cursor;
  // otherwise (a signal) below the picture.
  std::string LeaveSequence(bool atMachineCursor) const;
  void PublishRestore();

  TerminalOptions options_;
  int tty_ = -1;
  bool ttyGone_ = false;
  int signalPipe_ = -1;
  bool linux_ = false;
  bool stdoutIsTty_ = false;  // fd 1 is the very terminal the screen is drawn on
  bool stderrIsTty_ = false;  // and fd 2
  std::string noCursorAddressing_;
  termios saved_{};
  bool haveSaved_ = false;
  bool raw_ = false;
  int64_t start_ = 0;

  ScreenWriter writer_;
  KeyDecoder decoder_;
  std::string smcup_, rmcup_, cnorm_;

  int width_ = 0, height_ = 0;
  bool tooSmallShown_ = false;
  bool clearNeeded_ = false;
  int64_t lastPresent_ = 0;  // when the last frame that sent anything went out
  bool framePending_ = false;

  std::string heldStdout_, heldStderr_;
  bool pendingCr_ = false, pendingCrErr_ = false;
  std::string frameBytes_;
};

}  // namespace kestro
