// kestro-install: run once in GoldED's directory to hook Kestro into its configuration.
#include <limits.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "install/installer.h"
#include "platform/terminal_machine.h"
#include "platform/terminal_signals.h"

namespace {

// The kestro program installed beside this one: GoldED runs the entry through sh from
// its own directory, so the entry must name it by its absolute path.
std::string KestroBesideThisProgram(const char* argv0) {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec && argv0) {
    if (char* real = ::realpath(argv0, nullptr)) {
      self = real;
      ::free(real);
      ec.clear();
    }
  }
  if (ec || self.empty()) return {};
  return (self.parent_path() / "kestro").string();
}

}  // namespace

int main(int /*argc*/, char** argv) {
  kestro::terminal_signals::OpenStandardDescriptors();
  kestro::TerminalOptions options;
  options.useAlternateScreen = false;  // the notes stay on the screen after the end
  kestro::TerminalMachine machine(options);
  const int code = kestro::RunInstall(machine, KestroBesideThisProgram(argv[0]));
  machine.RestoreTerminal();
  return code;
}
