#include "platform/terminal_machine.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <cwchar>
#include <optional>

// ncurses at the terminfo level only: capabilities and key strings, no windows.
#include <curses.h>
#include <term.h>

#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/terminal_signals.h"

namespace kestro {

namespace {

// At most one picture per display frame; a burst of redraws costs no more than that.
constexpr int64_t FrameNanos = 1'000'000'000 / 60;
constexpr int64_t NanosPerMilli = 1'000'000;

// What the keys do while the picture cannot be shown.
// The smallest terminal that shows the whole picture.
constexpr int MinColumns = ScreenColumns;

const char* const TooSmallKeysNote = "Until it is larger, keys are ignored; Esc still works.";

const char* const ClearScreen = "\x1b[0m\x1b[H\x1b[2J";
// Bracketed paste, modifyOtherKeys (so Ctrl-Enter is told from Enter) and the kitty
// keyboard protocol's first level (the same, and an Esc key without the wait).
const char* const KeyModesOn = "\x1b[?2004h\x1b[>4;1m\x1b[>1u";
const char* const KeyModesOff = "\x1b[<u\x1b[>4;0m\x1b[?2004l";

int64_t MonotonicNanos() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

std::string CursorTo(int row, int column) {
  return "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
}

// A string capability, or empty when the terminal has none.
std::string StringCap(const char* name) {
  const char* s = ::tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  return s;
}

// The locale whose wcwidth measures message characters; null when there is none.
locale_t widthLocale = nullptr;

int LocaleCharWidth(char32_t ch) {
  const locale_t previous = ::uselocale(widthLocale);
  const int width = ::wcwidth(static_cast<wchar_t>(ch));
  ::uselocale(previous);
  return width;
}

// The terminal's own set, from the user's locale. The C and POSIX locales, and any set
// Kestro has no table for, get UTF-8: most terminals are UTF-8 even then.
Charset LocaleCharset() {
  locale_t user = ::newlocale(LC_CTYPE_MASK, "", nullptr);
  std::optional<Charset> found = user ? FindCharset(::nl_langinfo_l(CODESET, user)) : std::nullopt;
  if (!user) {
    // A locale that is not installed still names its set: the terminal is in it.
    const char* name = nullptr;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      name = std::getenv(variable);
      if (name && *name) break;
    }
    if (name) found = CharsetOfLocaleName(name);
  }
  if (!widthLocale) {
    // wcwidth needs a locale of the set that is drawn: the user's, or C.UTF-8 for UTF-8
    // (an 8-bit terminal draws a byte a cell whatever wcwidth says).
    if (found && user) {
      widthLocale = user;
      user = nullptr;
    } else {
      widthLocale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    }
  }
  if (user) ::freelocale(user);
  return found.value_or(Charset::Utf8);
}

bool StartsWith(const char* s, std::string_view prefix) {
  return s != nullptr && std::string_view(s).starts_with(prefix);
}

}  // namespace

TerminalMachine::TerminalMachine(TerminalOptions options) : options_(std::move(options)) {
  start_ = MonotonicNanos();
  // Standard output is in the locale's set too, with or without a terminal to draw on.
  SetLocaleCharset(LocaleCharset());
  tty_ = ::open(options_.ttyPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty_ >= 0 && !::isatty(tty_)) {
    ::close(tty_);
    tty_ = -1;
  }
  if (tty_ < 0) {
    // No terminal: nothing to draw on, and the keys are at their end from the start.
    decoder_.EndOfInput();
    return;
  }
  // /dev/tty is a device of its own; standard output is the same terminal when it is
  // the controlling terminal of this session.
  const auto sameTerminal = [this](int fd) {
    struct stat ttyStat {}, outStat {};
    return ::isatty(fd) && ((::fstat(tty_, &ttyStat) == 0 && ::fstat(fd, &outStat) == 0 &&
                             outStat.st_rdev == ttyStat.st_rdev) ||
                            (options_.ttyPath == "/dev/tty" && ::tcgetsid(fd) == ::getsid(0)));
  };
  stdoutIsTty_ = sameTerminal(1);
  stderrIsTty_ = sameTerminal(2);
  haveSaved_ = ::tcgetattr(tty_, &saved_) == 0;
  ReadCapabilities();
  QuerySize();
  FollowSize();
  if (options_.handleSignals) signalPipe_ = terminal_signals::Install();
}

TerminalMachine::~TerminalMachine() {
  RestoreTerminal();
  if (pendingCr_) WriteFd(1, "\r");
  if (pendingCrErr_) WriteFd(2, "\r");
  if (options_.handleSignals && tty_ >= 0) terminal_signals::Uninstall();
  if (tty_ >= 0) ::close(tty_);
}

void TerminalMachine::ReadCapabilities() {
  TerminalCaps caps;
  caps.charset = localeCharset();
  if (widthLocale) caps.charWidth = LocaleCharWidth;
  const char* term = std::getenv("TERM");
  const char* colorterm = std::getenv("COLORTERM");
  int err = 0;
  const bool known = term != nullptr && *term != '\0' && ::setupterm(term, tty_, &err) == OK;
  linux_ = StartsWith(term, "linux");
  if (term == nullptr || *term == '\0') {
    noCursorAddressing_ = "TERM is not set";
  } else if (std::string_view(term) == "dumb" || (known && StringCap("cup").empty())) {
    noCursorAddressing_ = "TERM=" + std::string(term) + " has none (no cup in its terminfo entry)";
  }
  if (!known) {
    // An unknown terminal is most likely a modern xterm-alike.
    caps.acsc = "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
    caps.enterAcs = "\x1b(0";
    caps.exitAcs = "\x1b(B";
    smcup_ = "\x1b[?1049h";
    rmcup_ = "\x1b[?1049l";
    cnorm_ = "\x1b[?25h";
    caps.depth = ColorDepth::Sixteen;
  } else {
    smcup_ = StringCap("smcup");
    rmcup_ = StringCap("rmcup");
    if (smcup_.empty() || rmcup_.empty()) smcup_.clear(), rmcup_.clear();
    cnorm_ = StringCap("cnorm");
    if (cnorm_.empty()) cnorm_ = "\x1b[?25h";
    if (std::string civis = StringCap("civis"); !civis.empty()) caps.hideCursor = civis;
    caps.acsc = StringCap("acsc");
    caps.enterAcs = StringCap("smacs");
    caps.exitAcs = StringCap("rmacs");
    if (caps.exitAcs.empty()) caps.enterAcs.clear();
    const int colors = ::tigetnum(const_cast<char*>("colors"));
    const bool rgb = ::tigetflag(const_cast<char*>("RGB")) > 0 || ::tigetnum(const_cast<char*>("RGB")) > 0 ||
                     !StringCap("RGB").empty() || ::tigetflag(const_cast<char*>("Tc")) > 0;
    caps.depth = rgb            ? ColorDepth::TrueColor
                 : colors >= 16 ? ColorDepth::Sixteen
                 : colors >= 8  ? ColorDepth::Eight
                                : ColorDepth::Mono;

    struct Named {
      const char* cap;
      std::vector<uint8_t> bytes;
    };
    const Named keys[] = {
        {"kcuu1", {0, scan::Up}},   {"kcud1", {0, scan::Down}},     {"kcub1", {0, scan::Left}},
        {"kcuf1", {0, scan::Right}}, {"khome", {0, scan::Home}},    {"kend", {0, scan::End}},
        {"kpp", {0, scan::PgUp}},   {"knp", {0, scan::PgDn}},       {"kich1", {0, scan::Ins}},
        {"kdch1", {0, scan::Del}},  {"kf1", {0, scan::F1}},         {"kf2", {0, scan::F2}},
        {"kLFT5", {0, scan::CtrlLeft}}, {"kRIT5", {0, scan::CtrlRight}}, {"kcbt", {0, scan::ShiftTab}},
    };
    for (const Named& k : keys) {
      const std::string s = StringCap(k.cap);
      if (!s.empty()) decoder_.AddKeyString(s, k.bytes);
    }
    if (!StringCap("Ss").empty()) caps.cursorStyle = CursorStyle::Decscusr;
    // The writer scrolls with the VT100 sequences; a terminal that has others has none.
    const std::string csr = StringCap("csr");
    const char* margins = csr.empty() ? nullptr : ::tiparm(csr.c_str(), 4, 21);
    caps.scrollRegion = margins != nullptr && std::string_view(margins) == "\x1b[5;22r" &&
                        StringCap("ind") == "\n" && StringCap("ri").starts_with("\x1bM");
    ::del_curterm(cur_term);
  }
  // COLORTERM raises the colours of a terminal that has them; one whose terminfo entry
  // has none (vt100, xterm-mono) keeps none.
  if (caps.depth != ColorDepth::Mono && colorterm != nullptr &&
      (std::string_view(colorterm) == "truecolor" || std::string_view(colorterm) == "24bit"))
    caps.depth = ColorDepth::TrueColor;
  // NO_COLOR (no-color.org): any value but the empty one, whatever the terminal can.
  if (const char* noColor = std::getenv("NO_COLOR"); noColor != nullptr && *noColor != '\0')
    caps.depth = ColorDepth::Mono;
  if (linux_) {
    caps.cursorStyle = CursorStyle::Linux;
  } else if (StartsWith(term, "vt") || StartsWith(term, "dumb")) {
    caps.cursorStyle = CursorStyle::None;
  }
  writer_ = ScreenWriter(caps);
}

void TerminalMachine::QuerySize() {
  winsize ws{};
  if (tty_ >= 0 && ::ioctl(tty_, TIOCGWINSZ, &ws) == 0) {
    width_ = ws.ws_col;
    height_ = ws.ws_row;
  } else {
    width_ = height_ = 0;  // unknown: assume it fits
  }
}

void TerminalMachine::FollowSize() {
  if (!options_.fitTerminal) return;
  FitPicture(height_ > 0 ? height_ : ScreenRows);
  writer_.SetLeft(width_ > 0 ? PictureLeft(width_) : 0);
}

bool TerminalMachine::TooSmall() const {
  const int rows = options_.fitTerminal ? MinScreenRows : ScreenRows;
  return width_ > 0 && height_ > 0 && (width_ < MinColumns || height_ < rows);
}

bool TerminalMachine::OnAlternateScreen() const { return options_.useAlternateScreen && !smcup_.empty(); }

std::string TerminalMachine::EnterSequence() const {
  std::string s;
  if (OnAlternateScreen()) s += smcup_;
  // The Linux console knows neither keyboard protocol and would show stray bytes.
  if (!linux_) s += KeyModesOn;
  return s;
}

std::string TerminalMachine::LeaveSequence(bool atMachineCursor) const {
  std::string s;
  if (!linux_) s += KeyModesOff;
  s += writer_.ResetSequence();
  s += cnorm_;
  if (OnAlternateScreen()) {
    s += rmcup_;
  } else if (atMachineCursor && !TooSmall()) {
    // The last picture stays; the shell goes on where the program left its cursor.
    s += CursorTo(CursorRow(), CursorColumn());
  } else {
    s += CursorTo(PictureRows() - 1, 0) + "\r\n";
  }
  return s;
}

void TerminalMachine::PublishRestore() {
  if (!options_.handleSignals || tty_ < 0) return;
  const std::string bytes = fullScreen ? LeaveSequence(false) : std::string();
  terminal_signals::PublishRestore(tty_, bytes, raw_ && haveSaved_ ? &saved_ : nullptr);
}

void TerminalMachine::EnterRawMode() {
  if (tty_ < 0 || raw_ || !haveSaved_) return;
  termios t = saved_;
  // Every key a byte as typed: no echo, no line editing, no signals from Ctrl-C or
  // Ctrl-Z, no flow control from Ctrl-S and Ctrl-Q, CR not turned into LF. Output
  // processing stays as it was, for text on standard output to the same terminal.
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (::tcsetattr(tty_, TCSANOW, &t) == 0) raw_ = true;
  PublishRestore();
}

void TerminalMachine::LeaveRawMode() {
  if (!raw_) return;
  ::tcsetattr(tty_, TCSADRAIN, &saved_);
  raw_ = false;
  PublishRestore();
}

void TerminalMachine::SetTextMode() {
  if (tty_ >= 0) {
    EnterRawMode();
    std::string s;
    if (!fullScreen) s = EnterSequence();
    s += ClearScreen;
    WriteTty(s);
  }
  fullScreen = true;
  FillVideo(Cell{});
  SetCursor(0, 0);
  writer_.Invalidate();
  tooSmallShown_ = false;
  clearNeeded_ = false;
  lastPresent_ = 0;
  PublishRestore();
}

void TerminalMachine::RestoreTerminal() {
  if (fullScreen) {
    if (tty_ >= 0) {
      if (!OnAlternateScreen()) PresentNow();  // the last picture is what stays on screen
      // Even once the terminal counts as gone: a hang-up sent by another program leaves
      // it in place, and a terminal that is really gone only fails the write.
      TryWriteTty(LeaveSequence(true));
    }
    fullScreen = false;
    framePending_ = false;
  }
  LeaveRawMode();
  PublishRestore();
  if (!heldStdout_.empty()) {
    WriteFd(1, heldStdout_);
    heldStdout_.clear();
  }
  if (!heldStderr_.empty()) {
    WriteFd(2, heldStderr_);
    heldStderr_.clear();
  }
}

namespace {

// A file name, spelt in the locale's set already: only a control would act on the terminal.
std::string NameText(std::string_view name, bool& pendingCr) {
  std::string shown;
  if (pendingCr) {
    pendingCr = false;
    shown += '\r';
  }
  for (const char c : name) shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
  return shown;
}

// CP437 with DOS line ends as the locale's text with LF; a CR at the end waits for the
// next call.
std::string PlainText(std::string_view cp437, bool& pendingCr, Charset localeCharset) {
  std::string out;
  out.reserve(cp437.size());
  for (unsigned char c : cp437) {
    if (pendingCr) {
      pendingCr = false;
      if (c == '\n') {
        out += '\n';
        continue;
      }
      out += '\r';
    }
    switch (c) {
      case '\r': pendingCr = true; break;
      // The console's controls act as controls; every other byte is its glyph.
      case 7: case 8: case 9: case '\n': out += static_cast<char>(c); break;
      default: AppendTerminalGlyph(localeCharset, Cp437Glyph(c), out); break;
    }
  }
  return out;
}

}  // namespace

void TerminalMachine::WriteOut(int fd, std::string_view bytes) {
  const bool held = fullScreen && (fd == 1 ? stdoutIsTty_ : stderrIsTty_);
  if (held) {
    (fd == 1 ? heldStdout_ : heldStderr_) += bytes;
  } else {
    WriteFd(fd, bytes);
  }
}

void TerminalMachine::WriteStdout(std::string_view cp437) { WriteOut(1, PlainText(cp437, pendingCr_, localeCharset())); }
void TerminalMachine::WriteStderr(std::string_view cp437) { WriteOut(2, PlainText(cp437, pendingCrErr_, localeCharset())); }
void TerminalMachine::WriteStdoutName(std::string_view name) { WriteOut(1, NameText(name, pendingCr_)); }
void TerminalMachine::WriteStderrName(std::string_view name) { WriteOut(2, NameText(name, pendingCrErr_)); }

void TerminalMachine::WriteFd(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 100);
    } else {
      return;
    }
  }
}

void TerminalMachine::WriteTty(std::string_view bytes) {
  if (tty_ < 0 || ttyGone_) return;
  while (!bytes.empty()) {
    const ssize_t n = ::write(tty_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{tty_, POLLOUT, 0};
      ::poll(&p, 1, 100);
    } else {
      LostTerminal();
      return;
    }
  }
}

void TerminalMachine::TryWriteTty(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(tty_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (!(n < 0 && errno == EINTR)) {
      return;
    }
  }
}

void TerminalMachine::LostTerminal() {
  ttyGone_ = true;
  decoder_.EndOfInput();
}

void TerminalMachine::ReadInput(int timeoutMillis) {
  if (tty_ >= 0 && !raw_ && !ttyGone_) EnterRawMode();
  pollfd fds[2];
  nfds_t n = 0;
  int ttySlot = -1, pipeSlot = -1;
  if (tty_ >= 0 && !ttyGone_) {
    ttySlot = static_cast<int>(n);
    fds[n++] = {tty_, POLLIN, 0};
  }
  if (signalPipe_ >= 0) {
    pipeSlot = static_cast<int>(n);
    fds[n++] = {signalPipe_, POLLIN, 0};
  }
  const int r = ::poll(n ? fds : nullptr, n, timeoutMillis);
  if (r > 0 && ttySlot >= 0 && fds[ttySlot].revents != 0) {
    char buf[4096];
    const ssize_t got = ::read(tty_, buf, sizeof buf);
    if (got > 0) {
      decoder_.SetCharsets(writer_.caps().charset, keyCharset());
      decoder_.Feed(std::string_view(buf, static_cast<size_t>(got)), MonotonicNanos());
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      LostTerminal();
    }
  }
  // Keys that came with a resize were typed on the old size: dropped before it counts.
  DropUnseenKeys();
  if ((r > 0 && pipeSlot >= 0 && fds[pipeSlot].revents != 0) || (r < 0 && errno == EINTR)) HandleSignals();
  decoder_.TimePassed(MonotonicNanos());
  DropUnseenKeys();
}

void TerminalMachine::DropUnseenKeys() {
  if (fullScreen && TooSmall()) decoder_.DropKeysExcept(KeyEsc);
}

void TerminalMachine::HandleSignals() {
  const unsigned events = terminal_signals::TakeEvents();
  if (events & terminal_signals::HungUp) LostTerminal();
  if (events & terminal_signals::Continued) {
    // Back from a stop: whoever had the terminal meanwhile set its own modes.
    if (raw_) {
      raw_ = false;
      EnterRawMode();
    }
    if (fullScreen) {
      WriteTty(EnterSequence());
      clearNeeded_ = true;
      tooSmallShown_ = false;
    }
  }
  if (events & terminal_signals::Resized) {
    QuerySize();
    FollowSize();
    clearNeeded_ = true;
    tooSmallShown_ = false;
  }
  if ((events & (terminal_signals::Continued | terminal_signals::Resized)) && fullScreen) PresentNow();
}

bool TerminalMachine::PollKey(uint8_t& key) {
  if (!decoder_.KeyQueued()) ReadInput(0);
  return decoder_.TakeKey(key);
}

bool TerminalMachine::PressedKeyQueued() {
  if (!decoder_.PressedKeyQueued()) ReadInput(0);
  return decoder_.PressedKeyQueued();
}

bool TerminalMachine::KeyQueued() {
  if (!decoder_.KeyQueued()) ReadInput(0);
  return decoder_.KeyQueued();
}

bool TerminalMachine::FrameWaiting() const {
  if (tty_ < 0 || ttyGone_) return false;
  if (TooSmall()) return !tooSmallShown_;
  return clearNeeded_ || !writer_.Shows(Video(), CursorColumn(), CursorRow(), CursorShape());
}

void TerminalMachine::Present() {
  if (!fullScreen || tty_ < 0) return;
  // Nothing to show is no frame: it neither waits for the next slot nor delays one.
  if (!FrameWaiting()) {
    framePending_ = false;
    return;
  }
  if (MonotonicNanos() - lastPresent_ < FrameNanos) {
    framePending_ = true;
    return;
  }
  PresentNow();
}

void TerminalMachine::PresentNow() {
  framePending_ = false;
  if (tty_ < 0 || ttyGone_) return;
  frameBytes_.clear();
  if (TooSmall()) {
    if (!tooSmallShown_) {
      frameBytes_ = ClearScreen;
      const std::string first = "Kestro needs a terminal of at least " + std::to_string(MinColumns) + "x" +
                                std::to_string(options_.fitTerminal ? MinScreenRows : ScreenRows);
      const std::string second = "(this one is " + std::to_string(width_) + "x" + std::to_string(height_) + ")";
      frameBytes_ += first;
      frameBytes_ += static_cast<int>(first.size() + 1 + second.size()) <= width_ ? " " : "\r\n";
      frameBytes_ += second;
      frameBytes_ += "\r\n";
      frameBytes_ += TooSmallKeysNote;
      frameBytes_ += writer_.caps().hideCursor;
      tooSmallShown_ = true;
      clearNeeded_ = true;
      lastPresent_ = MonotonicNanos();
      WriteTty(frameBytes_);
    }
    return;
  }
  if (clearNeeded_) {
    frameBytes_ = ClearScreen;
    writer_.Invalidate();
    clearNeeded_ = false;
  }
  writer_.Render(Video(), CursorColumn(), CursorRow(), CursorShape(), frameBytes_);
  if (frameBytes_.empty()) return;
  lastPresent_ = MonotonicNanos();
  WriteTty(frameBytes_);
}

void TerminalMachine::Wait() {
  if (decoder_.KeyQueued() && !decoder_.ended()) {
    RunDueTicks();
    return;
  }
  Block();
}

void TerminalMachine::WaitForTick() {
  const uint64_t next = TicksElapsed() + 1;
  do Block();
  while (TicksElapsed() < next);
  RunDueTicks();  // the tick may have fallen due just after Block looked
}

void TerminalMachine::Block() {
  const int64_t now = MonotonicNanos();
  int64_t deadline = start_ + static_cast<int64_t>(TicksElapsed() + 1) * TickNanos;
  if (const auto esc = decoder_.Deadline()) deadline = std::min(deadline, *esc);
  if (framePending_) deadline = std::min(deadline, lastPresent_ + FrameNanos);
  const int64_t wait = deadline > now ? deadline - now : 0;
  ReadInput(static_cast<int>((wait + NanosPerMilli - 1) / NanosPerMilli));
  if (framePending_ && MonotonicNanos() - lastPresent_ >= FrameNanos) PresentNow();
  RunDueTicks();
}

uint64_t TerminalMachine::TicksElapsed() {
  return static_cast<uint64_t>((MonotonicNanos() - start_) / TickNanos);
}

TimeOfDay TerminalMachine::LocalTime() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  return {tm.tm_hour, tm.tm_min, tm.tm_sec};
}

uint64_t TerminalMachine::RandomSeed() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(ts.tv_nsec);
}

void TerminalMachine::Bell() { WriteTty("\a"); }

}  // namespace kestro
