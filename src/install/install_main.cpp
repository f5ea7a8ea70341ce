// kestro-install: run once in GoldED's directory to hook Kestro into its configuration.
#include <limits.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "install/installer.h"
#include "platform/terminal_machine.h"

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

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const kestro::InstallAction action = kestro::ParseInstallArguments(args);
  switch (action) {
    case kestro::InstallAction::Help: std::fputs(kestro::InstallUsage().c_str(), stdout); return 0;
    case kestro::InstallAction::Version: std::fputs(kestro::InstallVersionLine().c_str(), stdout); return 0;
    case kestro::InstallAction::BadArguments: std::fputs(kestro::InstallUsage().c_str(), stderr); return 2;
    case kestro::InstallAction::Install:
    case kestro::InstallAction::Remove: break;
  }
  kestro::TerminalOptions options;
  options.useAlternateScreen = false;  // the notes stay on the screen after the end
  kestro::TerminalMachine machine(options);
  if (!kestro::CheckFullScreen(machine, "kestro-install")) return 1;
  const std::string kestroPath = KestroBesideThisProgram(argc > 0 ? argv[0] : nullptr);
  const int code = action == kestro::InstallAction::Remove ? kestro::RunRemove(machine, kestroPath)
                                                           : kestro::RunInstall(machine, kestroPath);
  machine.RestoreTerminal();
  return code;
}
