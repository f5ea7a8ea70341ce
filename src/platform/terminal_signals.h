// Signals around the terminal: termination and crash signals give the terminal back
// before the process dies; resizes, continues and hang-ups reach the main flow through
// a self-pipe. The handlers only use async-signal-safe calls, so what they write to
// restore the terminal is prepared beforehand (PublishTerminalRestore).
#pragma once

#include <termios.h>

#include <string_view>

namespace kestro::terminal_signals {

enum Event : unsigned {
  Resized = 1,
  Continued = 2,
  HungUp = 4,
};

// Installs the handlers; returns the read end of the self-pipe, or -1.
int Install();
void Uninstall();

// What a handler does to the terminal: write bytes to fd, then set modes (when given).
// An empty bytes and no modes means there is nothing to restore.
void PublishRestore(int fd, std::string_view bytes, const termios* modes);

// The events that arrived since the last call.
unsigned TakeEvents();

// The temporary file of a rewrite in progress: a termination signal (SIGHUP too, while
// no terminal takes it as an event) removes it before the process dies. One at a time;
// an empty path forgets it. Installs the termination handlers when none are.
void GuardTempFile(std::string_view hostPath);

// Opens /dev/null on whichever of descriptors 0, 1 and 2 is closed, so that no file the
// program opens later lands there and is taken for standard input, output or error.
// Call it first thing in main.
void OpenStandardDescriptors();

}  // namespace kestro::terminal_signals
