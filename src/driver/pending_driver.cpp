// Stand-ins for what the browser, timer and title helpers deliver; removed as each arrives.
#include "browser/browser.h"
#include "driver/run.h"
#include "screen/keyboard.h"
#include "screen/title_frame.h"
#include "timer/tick_handler.h"

namespace kestro {

void BuildMarquee(TickBlock&) {}

void InstallTickHandler(Run& run) { run.tick.installed = true; }

void RestoreTickHandler(Run& run) { run.tick.installed = false; }

void Browse(Run& run) {
  while (ReadKey(run) != 27) {
  }
}

}  // namespace kestro
