// Stand-ins for handlers that arrive from other branches; each goes when its real
// definition is merged.
#include "browser/saving.h"

namespace kestro {

void SaveLine(Run&) {}
void SaveAllLines(Run&) {}

}  // namespace kestro
