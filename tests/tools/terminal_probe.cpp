// A tiny full-screen program on the terminal machine, driven by the terminal smoke
// tests: it shows glyphs and colours, echoes the DOS bytes of every key, ends on 'q'.
//   terminal_probe [--normal-screen]
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/terminal_machine.h"

namespace {

void Put(kestro::Machine& m, int row, int column, const std::string& text, uint8_t attr) {
  for (unsigned char c : text) {
    if (column >= kestro::ScreenColumns) break;
    m.At(row, column++) = kestro::Cell{c, attr};
  }
}

}  // namespace

int main(int argc, char** argv) {
  kestro::TerminalOptions options;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--normal-screen") == 0) options.useAlternateScreen = false;
  kestro::TerminalMachine m(options);
  m.WriteStdout("probe starting\r\n");
  m.SetTextMode();
  Put(m, 0, 0, "PROBE READY", 0x1F);
  Put(m, 1, 0, "\xDA\xC4\xBF \xB3\xB0\xB1\xB2\xDB\xB3 \xC0\xC4\xD9", 0x0C);
  std::string controls;
  for (int c = 1; c < 0x20; ++c) controls += static_cast<char>(c);
  controls += '\x7F';
  Put(m, 2, 0, controls, 0x0E);
  Put(m, 3, 0, "PID " + std::to_string(::getpid()), 0x07);
  Put(m, 4, 0, "KEYS:", 0x0A);
  m.SetCursor(20, 0);
  std::string keys;
  for (;;) {
    uint8_t key = 0;
    if (!m.PollKey(key)) {
      m.Present();
      m.Wait();
      continue;
    }
    // A terminal that went away gives Esc for ever: the probe ends instead of spinning.
    if (key == 'q' || (key == 27 && m.inputEnded())) break;
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02X", key);
    keys += hex;
    if (keys.size() > 72) keys.erase(0, 3);
    Put(m, 4, 5, keys, 0x0A);
    // Echoed to standard output as well: held back while the picture owns the terminal.
    m.WriteStdout(std::string("key") + hex + "\r\n");
  }
  m.RestoreTerminal();
  m.WriteStdout("probe done\r\n");
  return 0;
}
