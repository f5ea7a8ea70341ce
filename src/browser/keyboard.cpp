#include "browser/keyboard.h"

#include "browser/run.h"
#include "browser/screen_saver.h"

namespace kestro {

bool FollowPicture(Run& run) { return run.layers.Follow(run.machine); }

uint8_t ReadKey(Run& run) {
  Machine& m = run.machine;
  TickBlock& t = run.tick;
  for (;;) {
    FollowPicture(run);
    uint8_t key = 0;
    if (m.PollKey(key)) {
      // A key read with the resize that came before it acts on the new picture.
      FollowPicture(run);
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
