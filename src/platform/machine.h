// The small DOS-shaped machine that everything above src/platform/ runs on.
// Two backends implement it: the terminal (terminal_machine.h) and the
// headless machine for tests (headless_machine.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/cell.h"
#include "platform/charset.h"
#include "platform/dos_files.h"

namespace kestro {

struct TimeOfDay {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
};

// 1193182 / 65536 Hz, the PC's timer tick.
constexpr double TickHz = 1193182.0 / 65536.0;
constexpr int64_t TickNanos = 54925493;  // 1e9 * 65536 / 1193182

class Machine {
 public:
  virtual ~Machine() = default;

  // The picture's cells, 0-based (row, column). Only platform/ and screen/ reach them
  // through At(), FillVideo() and SetVideo() (the build's layer check fails on any other
  // file); above the screen they are written through its primitives (screen/primitives.h)
  // and read through CellAt() and Video().
  const ScreenBuffer& Video() const { return video_; }
  Cell CellAt(int row, int column) const { return video_.At(row, column); }
  Cell& At(int row, int column) { return video_.At(row, column); }
  void FillVideo(Cell cell) { video_.fill(cell); }
  // A picture saved earlier; one saved at another height is not put back.
  void SetVideo(const ScreenBuffer& cells) {
    if (cells.rows() == video_.rows()) video_ = cells;
  }

  // The picture is 80 columns wide and as tall as the terminal (24 rows at the least);
  // the backend centres it across a wider one. A new height keeps the rows that fit and
  // counts one more generation: what was drawn for another one is laid out again.
  int PictureRows() const { return video_.rows(); }
  uint32_t PictureGeneration() const { return pictureGeneration_; }

  // Cursor, 0-based, and its shape (0 hidden, 1 underline, 2 half block, 3+ block).
  int CursorRow() const { return cursorRow_; }
  int CursorColumn() const { return cursorColumn_; }
  uint8_t CursorShape() const { return cursorShape_; }
  void SetCursor(int row, int column) {
    cursorRow_ = row;
    cursorColumn_ = column;
  }
  void SetCursorShape(uint8_t shape) { cursorShape_ = shape; }

  // Files, shared by both programs; tests may inject failures here.
  DosFiles& Files() { return files_; }
  const DosFiles& Files() const { return files_; }

  // Mode 3: the full-screen phase starts (alternate screen on a terminal), screen cleared.
  virtual void SetTextMode() = 0;
  // Ends the full-screen phase and gives the user's terminal back. Idempotent; also
  // safe when SetTextMode never ran.
  virtual void RestoreTerminal() = 0;
  bool fullScreen = false;

  // Plain standard output (CP437 bytes; the terminal shows them in its own set).
  virtual void WriteStdout(std::string_view cp437) = 0;
  // Plain standard error, the same way: where error messages go.
  virtual void WriteStderr(std::string_view cp437) = 0;

  // Empty while the full-screen phase can be drawn; otherwise why not, as the end of
  // "needs a terminal with cursor addressing: ...".
  virtual std::string FullScreenUnavailable() { return {}; }

  // A file name in the locale's set on standard output or error, as it is spelt.
  virtual void WriteStdoutName(std::string_view name) { WriteStdout(name); }
  virtual void WriteStderrName(std::string_view name) { WriteStderr(name); }

  // The set a typed character is given in: its bytes, one key each (the set of the line
  // typed into, so that the editor types what the line can hold); one it lacks is the
  // key scan::NoSuchLetter.
  Charset keyCharset() const { return keyCharset_; }
  void SetKeyCharset(Charset set) { keyCharset_ = set; }
  // The set of the user's locale, in which names of files are shown; the backend takes
  // it from the locale.
  Charset localeCharset() const { return localeCharset_; }
  void SetLocaleCharset(Charset set) { localeCharset_ = set; }

  // Keys: DOS key bytes (a plain byte, or 0 followed by a scan code).
  // PollKey never blocks. At end of input every poll yields Esc (27).
  virtual bool PollKey(uint8_t& key) = 0;
  virtual bool KeyQueued() = 0;
  // A key the user pressed is waiting (not the Esc that every poll yields once the
  // input has ended).
  virtual bool PressedKeyQueued() { return false; }
  // The user is gone (a hang-up, the terminal closed): nothing waits for a key any more.
  virtual bool InputEnded() { return false; }

  // Presents the frame: the terminal sees the cells that changed.
  virtual void Present() = 0;
  // Blocks until a key may be available or the next tick falls due, then runs the
  // ticks that fell due. Never spins.
  virtual void Wait() = 0;
  // Blocks until the next tick has run, whether or not a key is at hand: the hand-shakes
  // with the tick handler wait for a tick, not for a key. Backends whose Wait() returns at
  // once while a key is queued should override this so that it does not spin.
  virtual void WaitForTick();

  // Nanoseconds on the machine's own steady clock (the headless one moves only with its
  // ticks), for telling how long a step has taken.
  virtual int64_t ElapsedNanos();

  virtual TimeOfDay LocalTime() = 0;
  virtual uint64_t RandomSeed() = 0;
  virtual void Bell() = 0;

  // The installed tick handler, run once per tick at wait points; empty when none.
  void SetTickHandler(std::function<void()> handler);
  // Runs the ticks that fell due since the last call (at most a short burst).
  void RunDueTicks();

 protected:
  // Ticks elapsed since the machine started, on its own clock.
  virtual uint64_t TicksElapsed() = 0;
  // For the backends: the terminal has this many rows now.
  void FitPicture(int terminalRows);

 private:
  ScreenBuffer video_{};
  DosFiles files_;
  int cursorColumn_ = 0;
  int cursorRow_ = 0;
  uint8_t cursorShape_ = 1;
  Charset keyCharset_ = Charset::Cp437;
  Charset localeCharset_ = Charset::Cp437;
  uint32_t pictureGeneration_ = 0;
  std::function<void()> tickHandler_;
  uint64_t ticksRun_ = 0;
};

// The left edge of the 80-column picture on a terminal this wide.
constexpr int PictureLeft(int terminalColumns) { return terminalColumns > ScreenColumns ? (terminalColumns - ScreenColumns) / 2 : 0; }

// For a program's start: false, after a line on standard error naming `program`, when
// the machine cannot show a full screen.
bool CheckFullScreen(Machine& m, std::string_view program);

}  // namespace kestro
