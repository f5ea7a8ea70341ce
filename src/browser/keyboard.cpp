#include "browser/keyboard.h"

#include "browser/run.h"
#include "browser/screen_saver.h"

namespace kestro {

uint8_t ReadKey(Run& run) {
  Machine& m = run.machine;
  TickBlock& t = run.tick;
  for (;;) {
    uint8_t key = 0;
    if (m.PollKey(key)) {
      t.idleTicks = 0;
      return key;
    }
    // Not while an alert runs: the tick handler would advance neither, and the saver's
    // hand-shake with the handler would wait for ever.
    const uint16_t delay = run.settings.screenSaverTicks;
    if (delay != 0 && t.idleTicks == delay && !t.saverActive && !t.alertActive) {
      ScreenSaver(run);
      continue;
    }
    m.Present();
    m.Wait();
  }
}

}  // namespace kestro
