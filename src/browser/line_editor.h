#pragma once

#include <string>
#include <string_view>

#include "platform/charset.h"

namespace kestro {

struct Run;
class Machine;

void EditLine(Run& run);                                // Ins
void LineEditor(Run& run, int row, std::string& text);  // row is a screen row, 0-based
// The characters of a text in its set on the row's text cells, a cell each (two for a
// wide one), blanks after them; the cells keep their colours.
void DrawEditRow(Machine& m, std::string_view text, int row, Charset set = Charset::Cp437);
// The first 77 characters (bytes, in an 8-bit set), blanks at the end left off.
std::string TrimRight(std::string_view text, Charset set = Charset::Cp437);

}  // namespace kestro
