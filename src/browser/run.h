// Everything one Kestro run owns; a fresh run is a new one (a test makes one each time).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "browser/area_facts.h"
#include "browser/browser_view.h"
#include "browser/edit_session.h"
#include "browser/find_line.h"
#include "browser/output_files.h"
#include "browser/screen_layers.h"
#include "browser/settings.h"
#include "lines/scanning.h"
#include "lines/undo_stack.h"
#include "platform/machine.h"
#include "timer/marquee.h"
#include "timer/tick_block.h"
#include "timer/tick_handler.h"

namespace kestro {

// A run starts with the values its members are given here, and nowhere else: RunKestro
// takes a fresh run.
struct Run {
  explicit Run(Machine& m) : machine(m) {}
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  Machine& machine;
  Settings settings = StartSettings();
  OutputFiles output;
  LineStore lines;
  UndoStack undo;
  TickBlock tick = StartTick();
  BrowserView view;
  FindState find;
  ScreenLayers layers;
  std::string sourceFileName;
  bool configError = false;
  // Set for a run on a tagline file itself (kestro --edit), null for a message.
  std::unique_ptr<EditSession> edit;
  AreaFacts area;

 private:
  static Settings StartSettings() {
    Settings settings;
    settings.guessSets = true;  // until /CS: names a set
    return settings;
  }
  static TickBlock StartTick() {
    TickBlock tick;
    BuildMarquee(tick);
    return tick;
  }
};

// The timer's view of the run.
inline TickLink Ticks(Run& run) { return {run.machine, run.tick, run.settings.sound, run.settings.screenSaverTicks}; }
inline void InstallTickHandler(Run& run) { InstallTickHandler(Ticks(run)); }
inline void RestoreTickHandler(Run& run) { RestoreTickHandler(run.machine, run.tick); }
inline void ShowAlert(Run& run, uint8_t kind, uint8_t ticks) { ShowAlert(Ticks(run), kind, ticks); }

}  // namespace kestro
