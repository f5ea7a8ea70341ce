// The machine of the system the program was built for: the console on Windows, the
// terminal elsewhere. The programs' main functions start it and read their words here.
#pragma once

#include <string>
#include <vector>

#ifdef _WIN32
#include "platform/console_machine.h"
#include "platform/wide_text.h"
#else
#include "platform/terminal_machine.h"
#include "platform/terminal_signals.h"
#endif

namespace kestro {

#ifdef _WIN32
using NativeMachine = ConsoleMachine;
// Kestro's full-screen phase in a screen buffer of its own; INSTALL's picture stays behind.
inline ConsoleOptions NativeOptions(bool ownScreen) {
  ConsoleOptions options;
  options.useOwnScreenBuffer = ownScreen;
  return options;
}
#else
using NativeMachine = TerminalMachine;
inline TerminalOptions NativeOptions(bool ownScreen) {
  TerminalOptions options;
  options.useAlternateScreen = ownScreen;
  options.fitTerminal = ownScreen;
  return options;
}
#endif

// First thing in main: standard input, output and error stand where later files can
// not take their places. (A Windows process's handles are not numbers that files reuse.)
inline void OpenStandardStreams() {
#ifndef _WIN32
  terminal_signals::OpenStandardDescriptors();
#endif
}

// The program's arguments, its name left out, as the file layer reads names: on
// Windows UTF-8 from the wide command line, elsewhere the bytes as given.
inline std::vector<std::string> ProgramArguments(int argc, char** argv) {
#ifdef _WIN32
  (void)argc, (void)argv;
  std::vector<std::string> words = CommandLineWords();
  if (!words.empty()) words.erase(words.begin());
  return words;
#else
  return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

}  // namespace kestro
