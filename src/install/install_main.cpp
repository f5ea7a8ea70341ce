// kestro-install: run once in GoldED's directory to hook Kestro into its configuration.
#include "install/installer.h"
#include "install/program_path.h"
#include "platform/native_machine.h"

int main(int /*argc*/, char** argv) {
  // The notes stay on the screen after the end.
  kestro::NativeMachine machine(kestro::NativeOptions(false));
  const int code = kestro::RunInstall(machine, kestro::KestroBesideThisProgram(argv[0]));
  machine.RestoreTerminal();
  return code;
}
