// Everything one Kestro run owns; a test starts a fresh run by making a new one.
#pragma once

#include <cstdint>
#include <string>

#include "browser/browser_view.h"
#include "driver/output_files.h"
#include "driver/settings.h"
#include "lines/scanning.h"
#include "lines/undo_stack.h"
#include "platform/machine.h"
#include "timer/tick_block.h"

namespace kestro {

struct Run {
  explicit Run(Machine& m) : machine(m) {}
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  Machine& machine;
  Settings settings;
  OutputFiles output;
  LineStore lines;
  UndoStack undo;
  TickBlock tick;
  BrowserView view;
  int32_t bottomIndex = 0;
  std::string sourceFileName;
  bool configError = false;
};

}  // namespace kestro
