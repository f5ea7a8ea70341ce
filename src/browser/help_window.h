#pragma once

#include <string_view>

namespace kestro {

struct Run;
class Machine;

void ShowHelp(Run& run);  // F1
// Draws text on row `row` from column `column` (0-based); "\XY" sets the attribute.
void WriteColoured(Machine& m, int column, int row, std::string_view text);
// Line 1 to HelpLineCount() of the help text, with its colour codes.
std::string_view HelpLine(int line);
int HelpLineCount();

}  // namespace kestro
