// kestro-install: run once in GoldED's directory to hook Kestro into its configuration.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "install/installer.h"
#include "install/program_path.h"
#include "platform/native_machine.h"

int main(int argc, char** argv) {
  kestro::OpenStandardStreams();
  const std::vector<std::string> words = kestro::ProgramArguments(argc, argv);
  const std::vector<std::string_view> args(words.begin(), words.end());
  const kestro::InstallAction action = kestro::ParseInstallArguments(args);
  switch (action) {
    case kestro::InstallAction::Help: std::fputs(kestro::InstallUsage().c_str(), stdout); return 0;
    case kestro::InstallAction::Version: std::fputs(kestro::InstallVersionLine().c_str(), stdout); return 0;
    case kestro::InstallAction::BadArguments: std::fputs(kestro::InstallUsage().c_str(), stderr); return 2;
    case kestro::InstallAction::Install:
    case kestro::InstallAction::Remove: break;
  }
  // The notes stay on the screen after the end.
  kestro::NativeMachine machine(kestro::NativeOptions(false));
  if (!kestro::CheckFullScreen(machine, "kestro-install")) return 1;
  const std::string kestroPath = kestro::KestroBesideThisProgram(argc > 0 ? argv[0] : nullptr);
  const int code = action == kestro::InstallAction::Remove ? kestro::RunRemove(machine, kestroPath)
                                                           : kestro::RunInstall(machine, kestroPath);
  machine.RestoreTerminal();
  return code;
}
