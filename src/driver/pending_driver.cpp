// Stand-ins for what the browser and title helpers deliver; removed as each arrives.
#include "browser/browser.h"
#include "driver/run.h"
#include "screen/keyboard.h"
#include "screen/title_frame.h"

namespace kestro {

void BuildMarquee(TickBlock&) {}

void Browse(Run& run) {
  while (ReadKey(run) != 27) {
  }
}

}  // namespace kestro
