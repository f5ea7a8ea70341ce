// kestro OUTPUT MESSAGE [switches]: started by GoldED on the open message.
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/native_machine.h"

int main(int argc, char** argv) {
  kestro::OpenStandardStreams();
  kestro::NativeMachine machine(kestro::NativeOptions(true));
  const std::vector<std::string> args = kestro::ProgramArguments(argc, argv);
  const int code = kestro::RunKestro(machine, args);
  machine.RestoreTerminal();
  return code;
}
