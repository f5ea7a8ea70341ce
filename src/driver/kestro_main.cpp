// kestro OUTPUT MESSAGE [switches]: started by GoldED on the open message.
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/terminal_machine.h"
#include "platform/terminal_signals.h"

int main(int argc, char** argv) {
  kestro::terminal_signals::OpenStandardDescriptors();
  kestro::TerminalMachine machine;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int code = kestro::RunKestro(machine, args);
  machine.RestoreTerminal();
  return code;
}
