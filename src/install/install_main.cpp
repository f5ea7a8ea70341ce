// kestro-install: hooks Kestro into GoldED+'s configuration, found as GoldED+ finds it.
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
  const kestro::InstallArguments parsed = kestro::ParseInstallArguments(args);
  switch (parsed.action) {
    case kestro::InstallAction::Help: std::fputs(kestro::InstallUsage().c_str(), stdout); return 0;
    case kestro::InstallAction::Version: std::fputs(kestro::InstallVersionLine().c_str(), stdout); return 0;
    case kestro::InstallAction::BadArguments: std::fputs(kestro::InstallUsage().c_str(), stderr); return 2;
    case kestro::InstallAction::Install:
    case kestro::InstallAction::Remove: break;
  }
  // Its screens in a screen of their own: the user's terminal comes back as it was, and
  // what was done follows as plain lines. Without a terminal only the lines are written.
  kestro::NativeMachine machine(kestro::NativeOptions(true));
  const char* argv0 = argc > 0 ? argv[0] : nullptr;
  kestro::InstallOptions options;
  options.kestroPath = kestro::KestroBesideThisProgram(argv0);
  options.dir = parsed.dir;
  options.env = kestro::ThisHostEnvironment(argv0);
  const int code = parsed.action == kestro::InstallAction::Remove ? kestro::RunRemove(machine, options)
                                                                  : kestro::RunInstall(machine, options);
  machine.RestoreTerminal();
  return code;
}
