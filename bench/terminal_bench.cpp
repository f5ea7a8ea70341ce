// The browser on a real terminal: what idling costs, how many bytes a key sends, and
// how long a key takes from the keyboard to the picture.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "browser/browser.h"
#include "browser/run.h"
#include "driver/driver.h"
#include "timer/marquee.h"
#include "lines/scanning.h"
#include "platform/headless_machine.h"
#include "platform/screen_writer.h"
#include "platform/terminal_machine.h"
#include "screen/title_frame.h"
#include "timer/tick_handler.h"

namespace kestro {
namespace {

constexpr int64_t NanosPerSecond = 1'000'000'000;
constexpr int IdleSeconds = 10;

int64_t ClockNanos(clockid_t clock) {
  timespec ts{};
  ::clock_gettime(clock, &ts);
  return static_cast<int64_t>(ts.tv_sec) * NanosPerSecond + ts.tv_nsec;
}
int64_t Now() { return ClockNanos(CLOCK_MONOTONIC); }
int64_t ThreadCpu() { return ClockNanos(CLOCK_THREAD_CPUTIME_ID); }
int64_t ProcessCpu() { return ClockNanos(CLOCK_PROCESS_CPUTIME_ID); }

long VoluntarySwitches() {
  rusage u{};
  ::getrusage(RUSAGE_THREAD, &u);
  return u.ru_nvcsw;
}

// Message lines as a user collects them: words of varying count, taglines and origins.
std::string Words(uint64_t& state, int count) {
  static const char* const Vocabulary[] = {"modem", "sysop", "echo",  "node",  "point",  "zone",    "tosser",
                                           "baud",  "crash", "poll",  "areas", "origin", "netmail", "coffee",
                                           "never", "sleeps", "press", "any",  "key",    "FidoNet", "reboot"};
  std::string s;
  for (int i = 0; i < count; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    if (i) s += ' ';
    s += Vocabulary[state % std::size(Vocabulary)];
  }
  return s;
}

// Fills the run's lists through the scanner, as a message would, and prepares the
// marquee as a run does before the browser starts.
void CollectLines(Run& run, int taglines, int origins) {
  uint64_t state = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < taglines; ++i)
    ScanLine(run.lines, run.settings, "... " + Words(state, 3 + i % 9));
  for (int i = 0; i < origins; ++i)
    ScanLine(run.lines, run.settings, " * Origin: " + Words(state, 2 + i % 5) + " (2:5020/" + std::to_string(i) + ")");
  BuildList(run.lines, run.settings);
  BuildMarquee(run.tick);
}

// A pseudo-terminal of 80x25 whose other end the bench plays, as an xterm would.
class Pty {
 public:
  Pty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    path_ = ::ptsname(master_);
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    ::ioctl(master_, TIOCSWINSZ, &ws);
    // Held open so that the line stays up between the machine's opens and closes.
    slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY);
    if (const char* t = std::getenv("TERM")) savedTerm_ = t;
    if (const char* c = std::getenv("COLORTERM")) savedColorterm_ = c;
    ::setenv("TERM", "xterm-256color", 1);
    ::unsetenv("COLORTERM");
  }
  ~Pty() {
    if (savedTerm_) ::setenv("TERM", savedTerm_->c_str(), 1); else ::unsetenv("TERM");
    if (savedColorterm_) ::setenv("COLORTERM", savedColorterm_->c_str(), 1);
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  bool ok() const { return slave_ >= 0; }
  int master() const { return master_; }

  TerminalOptions Options() const {
    TerminalOptions o;
    o.ttyPath = path_;
    o.handleSignals = false;
    return o;
  }

  void Type(std::string_view bytes) const {
    while (!bytes.empty()) {
      const ssize_t n = ::write(master_, bytes.data(), bytes.size());
      if (n > 0) bytes.remove_prefix(static_cast<size_t>(n));
      else if (n < 0 && errno != EINTR) return;
    }
  }

  // Reads what is there within timeoutMillis; the count of bytes, 0 on a time-out.
  size_t Read(int timeoutMillis) const {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMillis) <= 0) return 0;
    char buf[16384];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    return n > 0 ? static_cast<size_t>(n) : 0;
  }

  // Reads until the line has been quiet for quietMillis; the time the last byte came.
  int64_t ReadUntilQuiet(int quietMillis, size_t& bytes) const {
    int64_t last = 0;
    while (const size_t n = Read(quietMillis)) {
      bytes += n;
      last = Now();
    }
    return last;
  }

 private:
  int master_ = -1, slave_ = -1;
  std::string path_;
  std::optional<std::string> savedTerm_, savedColorterm_;
};

// ---------------------------------------------------------------------------------
// Idle: the browser with its clock and marquee, no key for ten seconds, then Esc.
// The browser thread's CPU time over that span is what idling costs the user.

void BM_IdleBrowserCpu(benchmark::State& state) {
  Pty pty;
  if (!pty.ok()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  for (auto _ : state) {
    TerminalMachine machine(pty.Options());
    auto run = std::make_unique<Run>(machine);
    CollectLines(*run, 250, 120);
    machine.SetTextMode();

    // The terminal side: takes every byte so that no write blocks, and presses Esc
    // once the idle span is over.
    std::atomic<bool> done{false};
    std::atomic<int64_t> drainCpu{0}, drainedBytes{0}, drainedReads{0};
    const int64_t escAt = Now() + IdleSeconds * NanosPerSecond;
    std::thread terminal([&] {
      const int64_t cpu0 = ThreadCpu();
      bool escSent = false;
      int64_t bytes = 0, reads = 0;
      while (!done.load()) {
        const int64_t left = escAt - Now();
        if (!escSent && left <= 0) {
          pty.Type("\x1b");
          escSent = true;
        }
        const int timeout = escSent ? 20 : static_cast<int>(std::min<int64_t>(left / 1'000'000 + 1, 100));
        if (const size_t n = pty.Read(timeout)) {
          bytes += static_cast<int64_t>(n);
          ++reads;
        }
      }
      drainedBytes = bytes;
      drainedReads = reads;
      drainCpu = ThreadCpu() - cpu0;
    });

    const int64_t wall0 = Now(), cpu0 = ThreadCpu(), process0 = ProcessCpu();
    const long switches0 = VoluntarySwitches();
    InstallTickHandler(*run);
    Browse(*run);
    RestoreTickHandler(*run);
    const int64_t wall = Now() - wall0, cpu = ThreadCpu() - cpu0, process = ProcessCpu() - process0;
    const long switches = VoluntarySwitches() - switches0;
    machine.RestoreTerminal();
    done = true;
    terminal.join();

    const double seconds = static_cast<double>(wall) / NanosPerSecond;
    state.counters["idleSeconds"] = seconds;
    state.counters["browserCpuPct"] = 100.0 * static_cast<double>(cpu) / static_cast<double>(wall);
    state.counters["browserCpuMs"] = static_cast<double>(cpu) / 1e6;
    state.counters["processCpuPct"] = 100.0 * static_cast<double>(process) / static_cast<double>(wall);
    state.counters["terminalSideCpuPct"] = 100.0 * static_cast<double>(drainCpu.load()) / static_cast<double>(wall);
    // The floor is one wake-up per tick (18.2 a second).
    state.counters["wakeupsPerSec"] = static_cast<double>(switches) / seconds;
    state.counters["writesPerSec"] = static_cast<double>(drainedReads.load()) / seconds;
    state.counters["bytesPerSec"] = static_cast<double>(drainedBytes.load()) / seconds;
  }
}
BENCHMARK(BM_IdleBrowserCpu)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// ---------------------------------------------------------------------------------
// Bytes per key: the frames a headless browser shows, rendered as a terminal sees them.

struct Frame {
  ScreenBuffer video{};
  int column = 0, row = 0;
  uint8_t shape = 0;
};

constexpr int DownKeys = 50;

// The browser at 12:00:02 with the bar on the window's last row of a long list, and
// the frames after each of DownKeys presses of Down from there. No tick passes
// between the keys, so clock and marquee stay as they are and the frames never vary.
struct DownFrames {
  Frame before;
  std::vector<Frame> after;

  DownFrames() {
    HeadlessMachine machine;
    Run run(machine);
    CollectLines(run, 2000, 500);
    machine.SetTextMode();
    auto capture = [&machine](Frame& f) {
      f.video = machine.Video();
      f.column = machine.CursorColumn();
      f.row = machine.CursorRow();
      f.shape = machine.CursorShape();
    };
    after.resize(DownKeys);
    machine.Ticks(40).Extended(scan::PgDn).Then([&] { capture(before); });
    for (Frame& f : after) machine.Extended(scan::Down).Then([&] { capture(f); });
    machine.Key(27);
    InstallTickHandler(run);
    Browse(run);
    RestoreTickHandler(run);
  }
};

const DownFrames& Frames() {
  static const DownFrames frames;
  return frames;
}

TerminalCaps CapsFor(int64_t depth) {
  TerminalCaps caps;
  caps.depth = static_cast<ColorDepth>(depth);
  return caps;
}

size_t RenderBytes(ScreenWriter& writer, const Frame& f) {
  std::string out;
  writer.Render(f.video, f.column, f.row, f.shape, out);
  return out.size();
}

// Down at the window's end: the list scrolls one row, which the terminal is told to
// do itself. Timed is the render of that frame; the counters give its bytes next to
// those of a full repaint and of the same frame where the terminal cannot scroll.
void BM_BytesDownAtWindowEnd(benchmark::State& state) {
  const DownFrames& frames = Frames();
  const TerminalCaps caps = CapsFor(state.range(0));
  ScreenWriter writer(caps);
  std::string out;
  size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    writer.Invalidate();
    RenderBytes(writer, frames.before);
    out.clear();
    state.ResumeTiming();
    writer.Render(frames.after[0].video, frames.after[0].column, frames.after[0].row, frames.after[0].shape, out);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }

  // Over a run of keys, as the lines and the gauge change under the bar.
  ScreenWriter sequence(caps);
  RenderBytes(sequence, frames.before);
  size_t sum = 0, most = 0;
  for (const Frame& f : frames.after) {
    const size_t n = RenderBytes(sequence, f);
    sum += n;
    most = std::max(most, n);
  }
  ScreenWriter full(caps);
  RenderBytes(full, frames.before);
  full.Invalidate();
  const size_t repaint = RenderBytes(full, frames.after[0]);
  // The same key on a terminal without scroll regions: every row of the window redrawn.
  TerminalCaps plainCaps = caps;
  plainCaps.scrollRegion = false;
  ScreenWriter plain(plainCaps);
  RenderBytes(plain, frames.before);
  const size_t plainDown = RenderBytes(plain, frames.after[0]);

  state.counters["downBytes"] = static_cast<double>(bytes);
  state.counters["downBytesMean50"] = static_cast<double>(sum) / DownKeys;
  state.counters["downBytesMax50"] = static_cast<double>(most);
  state.counters["repaintBytes"] = static_cast<double>(repaint);
  state.counters["downBytesNoScroll"] = static_cast<double>(plainDown);
  state.counters["repaintPerDown"] = static_cast<double>(repaint) / static_cast<double>(bytes);
}
BENCHMARK(BM_BytesDownAtWindowEnd)
    ->ArgName("depth")
    ->Arg(static_cast<int64_t>(ColorDepth::Eight))
    ->Arg(static_cast<int64_t>(ColorDepth::Sixteen))
    ->Arg(static_cast<int64_t>(ColorDepth::TrueColor));

// A full repaint (after a clear, a resize, a return from a stop) of the same frame.
void BM_BytesFullRepaint(benchmark::State& state) {
  const DownFrames& frames = Frames();
  ScreenWriter writer(CapsFor(state.range(0)));
  std::string out;
  for (auto _ : state) {
    writer.Invalidate();
    out.clear();
    writer.Render(frames.after[0].video, frames.after[0].column, frames.after[0].row, frames.after[0].shape, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["repaintBytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_BytesFullRepaint)
    ->ArgName("depth")
    ->Arg(static_cast<int64_t>(ColorDepth::Eight))
    ->Arg(static_cast<int64_t>(ColorDepth::Sixteen))
    ->Arg(static_cast<int64_t>(ColorDepth::TrueColor));

// ---------------------------------------------------------------------------------
// A key end to end: Down at the window's end written to the terminal, until the last
// byte of the new frame is back. The tick handler stays off so that clock and marquee
// frames do not mix with the key's.

constexpr int QuietMillis = 20;

void BM_DownLatencyOnTerminal(benchmark::State& state) {
  Pty pty;
  if (!pty.ok()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  std::thread browser([&pty] {
    TerminalMachine machine(pty.Options());
    auto run = std::make_unique<Run>(machine);
    CollectLines(*run, 20000, 2000);
    machine.SetTextMode();
    Browse(*run);
    machine.RestoreTerminal();
  });

  size_t bytes = 0;
  pty.ReadUntilQuiet(200, bytes);  // the first picture
  pty.Type("\x1b[6~");             // PgDn: the bar to the window's last row
  pty.ReadUntilQuiet(100, bytes);

  int64_t firstByteSum = 0;
  size_t keyBytes = 0;
  int64_t round = 0;
  for (auto _ : state) {
    // Keys come at every phase of the display frame, as a user's do.
    std::this_thread::sleep_for(std::chrono::milliseconds(round++ * 7 % 17));
    const int64_t t0 = Now();
    pty.Type("\x1b[B");
    size_t n = pty.Read(1000);
    const int64_t first = Now();
    size_t frame = n;
    int64_t last = first;
    if (n) last = std::max(last, pty.ReadUntilQuiet(QuietMillis, frame));
    state.SetIterationTime(static_cast<double>(last - t0) / NanosPerSecond);
    firstByteSum += first - t0;
    keyBytes += frame;
  }
  pty.Type("\x1b");
  for (size_t drained = 0; pty.ReadUntilQuiet(100, drained) != 0;) {
  }
  browser.join();

  const auto keys = static_cast<double>(state.iterations());
  state.counters["firstByteUs"] = static_cast<double>(firstByteSum) / 1e3 / keys;
  state.counters["bytesPerKey"] = static_cast<double>(keyBytes) / keys;
}
BENCHMARK(BM_DownLatencyOnTerminal)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A whole run on a message of one line, from its start to the last byte of its first
// picture: the browser's, with no reading box before it.
void BM_FirstFrameOfAOneLineMessage(benchmark::State& state) {
  Pty pty;
  if (!pty.ok()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  std::string dir = (std::filesystem::temp_directory_path() / "kestro-firstframe-XXXXXX").string();
  if (!::mkdtemp(dir.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string message = dir + "/golded.msg", output = dir + "/tags.txt";
  std::ofstream(message, std::ios::binary) << "... The one tagline of a short reply\r\n";
  int64_t frameBytes = 0;
  for (auto _ : state) {
    std::atomic<int64_t> start{0};
    std::thread run([&] {
      TerminalMachine machine(pty.Options());
      start = Now();
      RunKestro(machine, {output, message});
    });
    size_t bytes = 0;
    while ((bytes = pty.Read(2000)) == 0) {
    }
    const int64_t first = Now();
    const int64_t last = std::max(first, pty.ReadUntilQuiet(QuietMillis, bytes));
    state.SetIterationTime(static_cast<double>(last - start) / NanosPerSecond);
    frameBytes += static_cast<int64_t>(bytes);
    pty.Type("\x1b");
    for (size_t drained = 0; pty.ReadUntilQuiet(50, drained) != 0;) {
    }
    run.join();
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  state.counters["bytes"] = static_cast<double>(frameBytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FirstFrameOfAOneLineMessage)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestro
