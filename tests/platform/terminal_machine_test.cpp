// The terminal machine in this process, on a pseudo-terminal the test holds the
// other end of (no signal handlers: they belong to the process, not to a test).
#include "platform/terminal_machine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace kestro::test {
namespace {

class Pty : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    path_ = ::ptsname(master_);
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    ::ioctl(master_, TIOCSWINSZ, &ws);
    slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    ASSERT_EQ(::tcgetattr(slave_, &before_), 0);
    if (const char* t = std::getenv("TERM")) savedTerm_ = t;
    if (const char* c = std::getenv("COLORTERM")) savedColorterm_ = c;
    ::setenv("TERM", "xterm-256color", 1);
    ::unsetenv("COLORTERM");
    ::unsetenv("NO_COLOR");
  }
  void TearDown() override {
    if (savedTerm_.empty()) ::unsetenv("TERM"); else ::setenv("TERM", savedTerm_.c_str(), 1);
    if (!savedColorterm_.empty()) ::setenv("COLORTERM", savedColorterm_.c_str(), 1);
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }

  TerminalOptions Options(bool alternate = true) const {
    TerminalOptions o;
    o.useAlternateScreen = alternate;
    o.ttyPath = path_;
    o.handleSignals = false;
    return o;
  }

  // What the machine sent: everything until the line has been quiet for a moment.
  std::string Output() {
    std::string out;
    char buf[4096];
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) break;
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }

  void Type(const std::string& bytes) { ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

  // Waits (as the programs do) until count key bytes came, or a few seconds passed.
  static std::vector<uint8_t> Keys(Machine& m, size_t count) {
    std::vector<uint8_t> keys;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (keys.size() < count && std::chrono::steady_clock::now() < end) {
      uint8_t k = 0;
      if (m.PollKey(k)) keys.push_back(k); else m.Wait();
    }
    return keys;
  }

  termios Modes() const {
    termios t{};
    ::tcgetattr(slave_, &t);
    return t;
  }
  static bool SameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag &&
           a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
  }

  int master_ = -1, slave_ = -1;
  std::string path_;
  termios before_{};
  std::string savedTerm_, savedColorterm_;
};

bool Has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

TEST_F(Pty, FullScreenPhaseFromStartToRestore) {
  TerminalMachine m(Options());
  ASSERT_TRUE(m.hasTerminal());
  m.SetTextMode();
  const termios raw = Modes();
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
  const std::string enter = Output();
  EXPECT_TRUE(Has(enter, "\x1b[?1049h")) << enter;
  EXPECT_TRUE(Has(enter, "\x1b[>4;1m"));
  EXPECT_TRUE(Has(enter, "\x1b[?2004h"));

  m.At(0, 0) = Cell{0xDA, 0x1F};
  m.SetCursorShape(0);
  m.Present();
  const std::string frame = Output();
  EXPECT_TRUE(Has(frame, "\x1b[0;97;44m\xe2\x94\x8c")) << frame.substr(0, 40);  // ┌ in white on blue

  Type("\x1b[A\r\x1b[27;5;13~\x03");
  EXPECT_EQ(Keys(m, 5), (std::vector<uint8_t>{0, 0x48, 13, 10, 3}));
  Type("\x1b");  // a lone Esc, decided by the time-out inside Wait
  EXPECT_EQ(Keys(m, 1), (std::vector<uint8_t>{27}));

  m.Present();
  EXPECT_EQ(Output(), "");  // nothing changed, nothing sent

  m.RestoreTerminal();
  const std::string leave = Output();
  EXPECT_TRUE(Has(leave, "\x1b[?1049l")) << leave;
  EXPECT_TRUE(Has(leave, "\x1b[>4;0m"));
  EXPECT_TRUE(Has(leave, "\x1b[<u"));
  EXPECT_TRUE(Has(leave, "\x1b[?2004l"));
  EXPECT_TRUE(Has(leave, "\x1b[?25h"));
  EXPECT_TRUE(SameModes(Modes(), before_));
  EXPECT_FALSE(m.fullScreen);

  m.RestoreTerminal();
  EXPECT_EQ(Output(), "");
}

TEST_F(Pty, KeyWaitBeforeTheFullScreenPhaseKeepsTheScreen) {
  {
    TerminalMachine m(Options());
    EXPECT_FALSE(m.KeyQueued());  // the first look at the keys turns echo off
    Type("x");
    EXPECT_EQ(Keys(m, 1), (std::vector<uint8_t>{'x'}));
    EXPECT_EQ(Modes().c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(Output(), "");  // no screen switch, no modes
  }
  EXPECT_TRUE(SameModes(Modes(), before_));
}

TEST_F(Pty, NormalScreenLeavesThePictureAndTheCursorAtTheProgramsCursor) {
  TerminalMachine m(Options(false));
  m.SetTextMode();
  EXPECT_FALSE(Has(Output(), "\x1b[?1049h"));
  m.At(5, 0) = Cell{'N', 0x07};
  m.SetCursor(23, 0);
  m.SetCursorShape(1);
  m.RestoreTerminal();  // draws the last picture first: nothing presented it yet
  const std::string out = Output();
  EXPECT_TRUE(Has(out, "\x1b[6HN")) << out;
  EXPECT_FALSE(Has(out, "\x1b[?1049l"));
  EXPECT_TRUE(out.ends_with("\x1b[24;1H")) << out;
}

TEST_F(Pty, WaitForTickRunsATickEvenWithAKeyQueued) {
  TerminalMachine m(Options());
  int ticks = 0;
  m.SetTickHandler([&] { ++ticks; });
  EXPECT_FALSE(m.KeyQueued());
  Type("a");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!m.KeyQueued() && std::chrono::steady_clock::now() < end) m.Wait();
  ASSERT_TRUE(m.KeyQueued());
  const int before = ticks;
  m.WaitForTick();
  EXPECT_GT(ticks, before);
  uint8_t k = 0;
  ASSERT_TRUE(m.PollKey(k));
  EXPECT_EQ(k, 'a');
}

TEST_F(Pty, AnUnchangedScreenIsNoFrame) {
  TerminalMachine m(Options());
  int ticks = 0;
  m.SetTickHandler([&] { ++ticks; });
  m.SetTextMode();
  m.At(2, 2) = Cell{'A', 0x07};
  m.Present();
  EXPECT_TRUE(Has(Output(), "A"));

  // The programs present before every wait: with nothing new that must cost no wake-up
  // beyond the tick's.
  m.Present();
  m.Wait();
  const int before = ticks;
  int waits = 0;
  while (ticks < before + 5) {
    m.Present();
    m.Wait();
    ++waits;
  }
  EXPECT_LE(waits, 6);

  // A frame long after the last one goes out at once, with no wait for a frame slot.
  m.At(3, 3) = Cell{'B', 0x07};
  m.Present();
  EXPECT_TRUE(Has(Output(), "B"));
}

TEST_F(Pty, ScrollRegionsWhereTheTerminalHasThem) {
  const std::pair<const char*, bool> terms[] = {
      {"xterm-256color", true}, {"linux", true}, {"vt100", true}, {"dumb", false}};
  for (const auto& [term, scrolls] : terms) {
    ::setenv("TERM", term, 1);
    TerminalMachine m(Options());
    EXPECT_EQ(m.caps().scrollRegion, scrolls) << term;
  }
}

// While the picture cannot be shown, a key would act unseen: only Esc gets through.
TEST_F(Pty, TooSmallDropsEveryKeyButEsc) {
  winsize ws{};
  ws.ws_col = 70;
  ws.ws_row = 20;
  ::ioctl(master_, TIOCSWINSZ, &ws);
  TerminalMachine m(Options());
  EXPECT_FALSE(m.KeyQueued());
  Type("\r");
  EXPECT_EQ(Keys(m, 1), (std::vector<uint8_t>{13}));  // before the picture every key counts

  m.SetTextMode();
  m.Present();
  const std::string shown = Output();
  EXPECT_TRUE(Has(shown, "Kestro needs a terminal of at least 80x24 (this one is 70x20)")) << shown;
  EXPECT_TRUE(Has(shown, "Until it is larger, keys are ignored; Esc still works.")) << shown;

  // Enter, Ctrl-J, Del, x, Ctrl-Z, Ctrl-Enter, Down, then Esc
  Type("\r\n\x1b[3~x\x1a\x1b[27;5;13~\x1b[B\x1b");
  EXPECT_EQ(Keys(m, 1), (std::vector<uint8_t>{27}));
  EXPECT_FALSE(m.KeyQueued());
  m.RestoreTerminal();
}

// The picture takes the terminal's rows (24 at the least) and stands in the middle of
// its columns; a resize follows at once.
TEST_F(Pty, PictureFitsTheTerminal) {
  struct Size {
    int columns, rows, pictureRows, left;
  };
  const Size sizes[] = {{80, 24, 24, 0}, {80, 25, 25, 0}, {80, 40, 40, 0}, {132, 50, 50, 26}, {81, 30, 30, 0}};
  for (const Size& size : sizes) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(size.columns);
    ws.ws_row = static_cast<unsigned short>(size.rows);
    ::ioctl(master_, TIOCSWINSZ, &ws);
    TerminalMachine m(Options());
    EXPECT_EQ(m.PictureRows(), size.pictureRows) << size.columns << "x" << size.rows;
    m.SetTextMode();
    m.At(size.pictureRows - 1, 0) = Cell{'Q', 0x07};
    m.Present();
    const std::string shown = Output();
    EXPECT_FALSE(Has(shown, "needs a terminal")) << shown;
    // The last row's first cell, at the picture's left edge.
    const std::string at = "\x1b[" + std::to_string(size.rows) + (size.left ? ";" + std::to_string(size.left + 1) : "") + "HQ";
    EXPECT_TRUE(Has(shown, at)) << size.columns << "x" << size.rows << ": " << shown;
    m.RestoreTerminal();
  }
}

// Without colours the bar and the boxes are reverse video, a highlight inside a box bold
// and underlined: told apart from the box and from the plain rows.
TEST_F(Pty, NoColorDrawsInReverseAndBold) {
  const std::pair<const char*, const char*> cases[] = {{"xterm-256color", "1"}, {"vt100", nullptr}, {"xterm-mono", nullptr}};
  for (const auto& [term, noColor] : cases) {
    ::setenv("TERM", term, 1);
    if (noColor) ::setenv("NO_COLOR", noColor, 1); else ::unsetenv("NO_COLOR");
    ::setenv("COLORTERM", "truecolor", 1);
    TerminalMachine m(Options());
    EXPECT_EQ(m.caps().depth, ColorDepth::Mono) << term;
    m.SetTextMode();
    m.Present();
    Output();
    m.At(4, 1) = Cell{'B', 0x1F};   // the bar
    m.At(5, 1) = Cell{'P', 0x07};   // a plain row
    m.At(7, 20) = Cell{'H', 0x71};  // the highlight in a box
    m.Present();
    const std::string shown = Output();
    EXPECT_TRUE(Has(shown, "\x1b[0;7;1mB")) << term << ": " << shown;
    EXPECT_TRUE(Has(shown, "\x1b[0mP")) << term << ": " << shown;
    EXPECT_TRUE(Has(shown, "\x1b[0;1;4mH")) << term << ": " << shown;
    EXPECT_FALSE(Has(shown, "38;2;")) << term;
    m.RestoreTerminal();
  }
  ::unsetenv("NO_COLOR");
  ::unsetenv("COLORTERM");
}

TEST_F(Pty, CursorAddressingIsNeededForThePicture) {
  const std::pair<const char*, std::string> terms[] = {
      {"xterm-256color", ""},
      {"vt100", ""},
      {"no-such-terminal-kestro", ""},  // unknown: taken for an xterm-alike
      {"dumb", "TERM=dumb has none (no cup in its terminfo entry)"},
      {"", "TERM is not set"},
      {nullptr, "TERM is not set"},
  };
  for (const auto& [term, why] : terms) {
    if (term) ::setenv("TERM", term, 1); else ::unsetenv("TERM");
    TerminalMachine m(Options());
    EXPECT_EQ(m.FullScreenUnavailable(), why) << (term ? term : "(unset)");
  }
}

TEST_F(Pty, HangUpEndsTheInputWithEsc) {
  TerminalMachine m(Options());
  m.SetTextMode();
  Output();
  ::close(slave_);
  slave_ = -1;
  ::close(master_);
  master_ = -1;
  EXPECT_EQ(Keys(m, 3), (std::vector<uint8_t>{27, 27, 27}));
  EXPECT_TRUE(m.KeyQueued());
}

TEST(TerminalMachine, WithoutATerminalKeysAreEscAndStdoutIsPlainText) {
  TerminalOptions o;
  o.ttyPath = "/nonexistent/tty";
  o.handleSignals = false;
  TerminalMachine m(o);
  EXPECT_FALSE(m.hasTerminal());
  uint8_t k = 0;
  ASSERT_TRUE(m.PollKey(k));
  EXPECT_EQ(k, 27);
  EXPECT_TRUE(m.KeyQueued());
  m.SetTextMode();
  m.Present();
  m.RestoreTerminal();

  // Standard output into a pipe: CP437 as UTF-8, DOS line ends as LF, even split.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::fflush(stdout);
  const int saved = ::dup(1);
  ::dup2(fds[1], 1);
  m.WriteStdout("A\r\nB\rC\r");
  m.WriteStdout("\nD\x01\xB0\t\x07.");
  ::dup2(saved, 1);
  ::close(saved);
  ::close(fds[1]);
  std::string out;
  char buf[256];
  ssize_t n = 0;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  EXPECT_EQ(out, "A\nB\rC\nD\xe2\x98\xba\xe2\x96\x91\t\x07.");
}

}  // namespace
}  // namespace kestro::test
