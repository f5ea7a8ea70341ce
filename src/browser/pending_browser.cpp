// Stand-ins for handlers that arrive from other branches; each goes when its real
// definition is merged.
#include "browser/options_dialog.h"
#include "screen/line_editor.h"

namespace kestro {

void OptionsDialog(Run&) {}
void EditLine(Run&) {}

}  // namespace kestro
