#include "platform/console_machine.h"

#include <windows.h>

#include <algorithm>
#include <atomic>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace kestro {

namespace {

HANDLE H(void* handle) { return static_cast<HANDLE>(handle); }

// The one place a cell becomes what the console shows.
WCHAR ConsoleGlyph(const Cell& cell) {
  const char32_t glyph = CellGlyph(cell);
  return glyph <= 0xFFFF && (glyph < 0xD800 || glyph >= 0xE000) ? static_cast<WCHAR>(glyph) : L'?';
}

// What the close handler, on a thread of its own, puts back. Set before the full-screen
// phase starts and cleared once it ended.
struct CloseRestore {
  std::atomic<HANDLE> userScreen{nullptr};
  std::atomic<HANDLE> input{nullptr};
  std::atomic<DWORD> inputMode{0};
};
CloseRestore closeRestore;

BOOL WINAPI OnConsoleControl(DWORD) {
  if (HANDLE user = closeRestore.userScreen.exchange(nullptr)) ::SetConsoleActiveScreenBuffer(user);
  if (HANDLE input = closeRestore.input.exchange(nullptr)) ::SetConsoleMode(input, closeRestore.inputMode.load());
  return FALSE;  // the default handler ends the process
}

// The cursor's height in percent of the cell for each shape: underline, half block, block.
DWORD CursorPercent(uint8_t shape) {
  switch (shape) {
    case 1: return 15;
    case 2: return 50;
    default: return 100;
  }
}

}  // namespace

ConsoleMachine::ConsoleMachine(ConsoleOptions options) : options_(options) {
  LARGE_INTEGER f{}, now{};
  ::QueryPerformanceFrequency(&f);
  ::QueryPerformanceCounter(&now);
  frequency_ = f.QuadPart > 0 ? f.QuadPart : 1;
  start_ = now.QuadPart;

  // The console itself, whatever standard input and output were redirected to.
  HANDLE in = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  HANDLE out = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  DWORD mode = 0;
  if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE || !::GetConsoleMode(in, &mode)) {
    if (in != INVALID_HANDLE_VALUE) ::CloseHandle(in);
    if (out != INVALID_HANDLE_VALUE) ::CloseHandle(out);
    inputEnded_ = true;  // no console: the keys are at their end from the start
    return;
  }
  input_ = in;
  output_ = out;
  screen_ = out;
  savedInputMode_ = mode;
  haveInputMode_ = true;
  DWORD outMode = 0;
  stdoutIsConsole_ = ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &outMode) != 0;
  stderrIsConsole_ = ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &outMode) != 0;
  if (options_.handleClose) ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

ConsoleMachine::~ConsoleMachine() {
  RestoreTerminal();
  if (options_.handleClose && input_) ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
  if (input_) ::CloseHandle(H(input_));
  if (output_) ::CloseHandle(H(output_));
}

int64_t ConsoleMachine::Now() const {
  LARGE_INTEGER now{};
  ::QueryPerformanceCounter(&now);
  return now.QuadPart;
}

uint64_t ConsoleMachine::TicksElapsed() {
  const int64_t elapsed = Now() - start_;
  // In ticks without overflow: whole seconds first, then the rest.
  const int64_t seconds = elapsed / frequency_;
  const int64_t rest = elapsed % frequency_;
  const int64_t nanos = seconds * 1'000'000'000 + rest * 1'000'000'000 / frequency_;
  return static_cast<uint64_t>(nanos / TickNanos);
}

void ConsoleMachine::FitBuffer() {
  if (!screen_ || screen_ == output_) return;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(H(screen_), &info)) return;
  const SHORT windowWidth = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
  const SHORT windowHeight = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
  // A buffer never smaller than its window; beyond 80x25 it stays blank.
  const COORD size{std::max<SHORT>(ScreenColumns, windowWidth), std::max<SHORT>(ScreenRows, windowHeight)};
  if (size.X != info.dwSize.X || size.Y != info.dwSize.Y) ::SetConsoleScreenBufferSize(H(screen_), size);
  if (info.srWindow.Left != 0 || info.srWindow.Top != 0) {
    SMALL_RECT window{0, 0, static_cast<SHORT>(windowWidth - 1), static_cast<SHORT>(windowHeight - 1)};
    ::SetConsoleWindowInfo(H(screen_), TRUE, &window);
  }
}

void ConsoleMachine::SetTextMode() {
  if (input_ && !fullScreen) {
    // Every key as an event: Ctrl-C too, no line editing, no echo, no mouse selection.
    DWORD mode = ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;
    ::SetConsoleMode(H(input_), mode);
    if (options_.useOwnScreenBuffer) {
      HANDLE own = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                               nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
      if (own != INVALID_HANDLE_VALUE) {
        screen_ = own;
        FitBuffer();
        ::SetConsoleActiveScreenBuffer(own);
        closeRestore.userScreen = H(output_);
      }
    } else {
      CONSOLE_SCREEN_BUFFER_INFO info{};
      // The picture goes below what the user's buffer holds, scrolled into view.
      if (::GetConsoleScreenBufferInfo(H(output_), &info)) {
        originTop_ = std::clamp<int>(info.dwCursorPosition.Y, 0, std::max(0, info.dwSize.Y - ScreenRows));
        for (int i = 0; i < ScreenRows && info.dwCursorPosition.Y + i >= info.dwSize.Y; ++i) {
          DWORD written = 0;
          ::WriteConsoleW(H(output_), L"\n", 1, &written, nullptr);
        }
      }
    }
    closeRestore.inputMode = savedInputMode_;
    closeRestore.input = H(input_);
  }
  fullScreen = true;
  FillVideo(Cell{});
  SetCursor(0, 0);
  shownValid_ = false;
  shownShape_ = -1;
  PresentNow();
}

void ConsoleMachine::RestoreTerminal() {
  if (fullScreen) {
    fullScreen = false;
    closeRestore.userScreen = nullptr;
    closeRestore.input = nullptr;
    if (screen_ && screen_ != output_) {
      ::SetConsoleActiveScreenBuffer(H(output_));
      ::CloseHandle(H(screen_));
      screen_ = output_;
    } else if (screen_) {
      PresentNow();  // the last picture is what stays on screen
      CONSOLE_CURSOR_INFO cursor{25, TRUE};
      ::SetConsoleCursorInfo(H(screen_), &cursor);
      // The shell goes on where the program left its cursor.
      const COORD at{static_cast<SHORT>(CursorColumn()), static_cast<SHORT>(originTop_ + CursorRow())};
      ::SetConsoleCursorPosition(H(screen_), at);
    }
  }
  if (haveInputMode_) ::SetConsoleMode(H(input_), savedInputMode_);
  if (!heldStdout_.empty()) {
    const std::string held = std::move(heldStdout_);
    heldStdout_.clear();
    WriteStreamNow(STD_OUTPUT_HANDLE, stdoutIsConsole_, held);
  }
  if (!heldStderr_.empty()) {
    const std::string held = std::move(heldStderr_);
    heldStderr_.clear();
    WriteStreamNow(STD_ERROR_HANDLE, stderrIsConsole_, held);
  }
}

void ConsoleMachine::WriteStdout(std::string_view cp437) {
  // Drawn in the same buffer, the text would break the picture: it waits for the end.
  if (fullScreen && screen_ == output_ && stdoutIsConsole_) {
    heldStdout_ += cp437;
    return;
  }
  WriteStreamNow(STD_OUTPUT_HANDLE, stdoutIsConsole_, cp437);
}

void ConsoleMachine::WriteStderr(std::string_view cp437) {
  if (fullScreen && screen_ == output_ && stderrIsConsole_) {
    heldStderr_ += cp437;
    return;
  }
  WriteStreamNow(STD_ERROR_HANDLE, stderrIsConsole_, cp437);
}

void ConsoleMachine::WriteStreamNow(unsigned long which, bool isConsole, std::string_view cp437) {
  HANDLE out = ::GetStdHandle(which);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  if (isConsole) {
    std::wstring text;
    for (unsigned char c : cp437) {
      switch (c) {
        // The console's controls act as controls; every other byte is its glyph.
        case 7: case 8: case 9: case '\n': case '\r': text += static_cast<wchar_t>(c); break;
        default: text += ConsoleGlyph(Cell{c, 0x07}); break;
      }
    }
    DWORD written = 0;
    ::WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
  // To a file or a pipe: UTF-8, line ends as they are.
  std::string bytes;
  for (unsigned char c : cp437) {
    if (c == 7 || c == 8 || c == 9 || c == '\n' || c == '\r') {
      bytes += static_cast<char>(c);
    } else {
      AppendUtf8(bytes, Cp437Glyph(c));
    }
  }
  DWORD written = 0;
  ::WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void ConsoleMachine::ReadInput() {
  if (!input_ || inputEnded_) return;
  DWORD count = 0;
  if (!::GetNumberOfConsoleInputEvents(H(input_), &count)) {
    inputEnded_ = true;
    return;
  }
  while (count > 0) {
    INPUT_RECORD records[64];
    DWORD got = 0;
    if (!::ReadConsoleInputW(H(input_), records, std::min<DWORD>(count, 64), &got) || got == 0) {
      inputEnded_ = true;
      return;
    }
    count -= std::min(count, got);
    for (DWORD i = 0; i < got; ++i) {
      const INPUT_RECORD& r = records[i];
      if (r.EventType == KEY_EVENT) {
        const KEY_EVENT_RECORD& k = r.Event.KeyEvent;
        translator_.SetCharset(keyCharset());
        translator_.Feed({k.bKeyDown != FALSE, k.wRepeatCount, k.wVirtualKeyCode,
                          static_cast<char16_t>(k.uChar.UnicodeChar), k.dwControlKeyState},
                         keys_);
      } else if (r.EventType == WINDOW_BUFFER_SIZE_EVENT && fullScreen) {
        FitBuffer();
        shownValid_ = false;
      }
    }
  }
  if (fullScreen && !shownValid_) PresentNow();
}

bool ConsoleMachine::PollKey(uint8_t& key) {
  if (keys_.empty()) ReadInput();
  if (keys_.empty()) {
    if (!inputEnded_) return false;
    key = KeyEsc;  // at end of input every poll yields Esc
    return true;
  }
  key = keys_.front();
  keys_.pop_front();
  return true;
}

bool ConsoleMachine::KeyQueued() {
  if (keys_.empty()) ReadInput();
  return !keys_.empty() || inputEnded_;
}

bool ConsoleMachine::PressedKeyQueued() {
  if (keys_.empty()) ReadInput();
  return !keys_.empty();
}

void ConsoleMachine::Present() {
  if (fullScreen) PresentNow();
}

void ConsoleMachine::PresentNow() {
  if (!screen_ || !fullScreen) return;
  // Only the rows that changed go out, as one rectangle.
  int first = ScreenRows, last = -1;
  for (int row = 0; row < ScreenRows; ++row) {
    const auto begin = static_cast<size_t>(row * ScreenColumns);
    if (!shownValid_ || !std::equal(Video().begin() + begin, Video().begin() + begin + ScreenColumns, shown_.begin() + begin)) {
      first = std::min(first, row);
      last = row;
    }
  }
  if (last >= first) {
    CHAR_INFO cells[ScreenCells];
    for (int i = first * ScreenColumns; i < (last + 1) * ScreenColumns; ++i) {
      const Cell& c = Video()[static_cast<size_t>(i)];
      cells[i].Char.UnicodeChar = ConsoleGlyph(c);
      cells[i].Attributes = c.attr;  // the DOS attribute byte is the console's own
    }
    const SHORT top = static_cast<SHORT>(originTop_);
    SMALL_RECT region{0, static_cast<SHORT>(top + first), ScreenColumns - 1, static_cast<SHORT>(top + last)};
    ::WriteConsoleOutputW(H(screen_), cells, COORD{ScreenColumns, ScreenRows}, COORD{0, static_cast<SHORT>(first)},
                          &region);
    shown_ = Video();
    shownValid_ = true;
  }
  const int shape = CursorShape();
  if (shape != shownShape_) {
    CONSOLE_CURSOR_INFO info{CursorPercent(CursorShape()), CursorShape() != 0};
    ::SetConsoleCursorInfo(H(screen_), &info);
    shownShape_ = shape;
  }
  if (CursorColumn() != shownColumn_ || CursorRow() != shownRow_ || last >= first) {
    const COORD at{static_cast<SHORT>(std::clamp(CursorColumn(), 0, ScreenColumns - 1)),
                   static_cast<SHORT>(originTop_ + std::clamp(CursorRow(), 0, ScreenRows - 1))};
    ::SetConsoleCursorPosition(H(screen_), at);
    shownColumn_ = CursorColumn();
    shownRow_ = CursorRow();
  }
}

void ConsoleMachine::Wait() {
  if (!keys_.empty() || inputEnded_) {
    RunDueTicks();
    return;
  }
  Block();
}

void ConsoleMachine::WaitForTick() {
  const uint64_t next = TicksElapsed() + 1;
  do Block();
  while (TicksElapsed() < next);
  RunDueTicks();
}

void ConsoleMachine::Block() {
  const uint64_t ticks = TicksElapsed();
  // Until the next tick, in whole milliseconds rounded up.
  const int64_t elapsed = Now() - start_;
  const int64_t nextNanos = static_cast<int64_t>(ticks + 1) * TickNanos;
  const int64_t elapsedNanos = elapsed / frequency_ * 1'000'000'000 + elapsed % frequency_ * 1'000'000'000 / frequency_;
  const int64_t waitNanos = std::max<int64_t>(0, nextNanos - elapsedNanos);
  const DWORD millis = static_cast<DWORD>((waitNanos + 999'999) / 1'000'000);
  if (input_ && !inputEnded_ && keys_.empty()) {
    // The input handle is signalled while events wait, key-up events too: those are
    // read and dropped here, so the wait sleeps again instead of spinning.
    if (::WaitForSingleObject(H(input_), millis) == WAIT_OBJECT_0) ReadInput();
  } else {
    ::Sleep(millis);
  }
  RunDueTicks();
}

TimeOfDay ConsoleMachine::LocalTime() {
  SYSTEMTIME t{};
  ::GetLocalTime(&t);
  return {t.wHour, t.wMinute, t.wSecond};
}

uint64_t ConsoleMachine::RandomSeed() {
  FILETIME t{};
  ::GetSystemTimeAsFileTime(&t);
  return (static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime) ^ static_cast<uint64_t>(Now());
}

void ConsoleMachine::Bell() {
  if (!screen_) return;
  DWORD written = 0;
  ::WriteConsoleW(H(screen_), L"\a", 1, &written, nullptr);
}

}  // namespace kestro
