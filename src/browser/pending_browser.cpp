// Stand-ins for handlers that arrive from other branches; each goes when its real
// definition is merged.
#include <string_view>

#include "browser/options_dialog.h"
#include "browser/saving.h"
#include "driver/run.h"
#include "screen/help_window.h"
#include "screen/line_editor.h"
#include "screen/primitives.h"
#include "timer/tick_handler.h"

namespace kestro {

void ShowHelp(Run&) {}
void OptionsDialog(Run&) {}
void EditLine(Run&) {}
void SaveLine(Run&) {}
void SaveAllLines(Run&) {}

void InstallTickHandler(Run&) {}
void RestoreTickHandler(Run&) {}

void ShowAlert(Run& run, uint8_t kind, uint8_t ticks) {
  static constexpr std::string_view Messages[] = {
      " \xFE        Nothing to Undo !!!        \xFE ",
      " \xFE         Operation Aborted         \xFE ",
      " \xFE      Stack \"Undo\" Eliminated      \xFE ",
  };
  if (kind < 1 || kind > 3) return;
  run.tick.alertTicks = 0;
  run.tick.alertLength = ticks;
  PutText(run.machine, 24, 23, Messages[kind - 1], 0x1C);
}

}  // namespace kestro
