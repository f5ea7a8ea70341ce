#pragma once

#include <string>
#include <string_view>

#include "platform/charset.h"

namespace kestro {

struct Run;
class Machine;

void EditLine(Run& run);                                // Ins
void LineEditor(Run& run, int row, std::string& text);  // row is a screen row, 0-based
void DrawEditRow(Machine& m, std::string_view text, int row);  // CP437
// The same for a text in its set: one cell a character.
void DrawEditRow(Machine& m, std::string_view text, int row, Charset set);
// The first 77 characters (bytes, in an 8-bit set), blanks at the end left off.
std::string TrimRight(std::string_view text, Charset set = Charset::Cp437);

}  // namespace kestro
