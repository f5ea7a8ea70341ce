#include "platform/machine.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace kestro {

namespace {
// After a stop (SIGTSTP, a suspended laptop) only a few ticks are replayed: the clock
// reads local time anyway, and a burst of thousands of ticks would only stall the screen.
constexpr uint64_t MaxTickBurst = 4;
}  // namespace

int64_t Machine::ElapsedNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Machine::SetTickHandler(std::function<void()> handler) {
  tickHandler_ = std::move(handler);
  ticksRun_ = TicksElapsed();
}

void Machine::WaitForTick() {
  const uint64_t before = ticksRun_;
  do Wait();
  while (ticksRun_ == before);
}

void Machine::FitPicture(int terminalRows) {
  const int rows = std::max(terminalRows, MinScreenRows);
  if (rows == video_.rows()) return;
  // The rows that still fit stay until the program draws the picture anew.
  ScreenBuffer fitted(rows);
  std::copy_n(video_.begin(), static_cast<size_t>(std::min(rows, video_.rows()) * ScreenColumns), fitted.begin());
  video_ = std::move(fitted);
  cursorRow_ = std::min(cursorRow_, rows - 1);
  ++pictureGeneration_;
}

void Machine::RunDueTicks() {
  const uint64_t now = TicksElapsed();
  if (now <= ticksRun_) return;
  ticksRun_ = std::max(ticksRun_, now - std::min(now, MaxTickBurst));
  while (ticksRun_ < now) {
    ++ticksRun_;
    if (tickHandler_) tickHandler_();
  }
}

bool CheckFullScreen(Machine& m, std::string_view program) {
  const std::string why = m.FullScreenUnavailable();
  if (why.empty()) return true;
  m.WriteStderr(std::string(program) + ": needs a terminal with cursor addressing: " + why + "\r\n");
  return false;
}

}  // namespace kestro
