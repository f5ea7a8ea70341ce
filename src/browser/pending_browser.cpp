// Stand-ins for handlers that arrive from other branches; each goes when its real
// definition is merged.
#include "browser/options_dialog.h"
#include "browser/saving.h"
#include "screen/line_editor.h"

namespace kestro {

void OptionsDialog(Run&) {}
void EditLine(Run&) {}
void SaveLine(Run&) {}
void SaveAllLines(Run&) {}

}  // namespace kestro
