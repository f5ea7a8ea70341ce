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
std::string TrimRight(std::string_view text);  // CP437: the first 77 bytes
std::string TrimRight(std::string_view text, Charset set);  // the first 77 characters
bool IsWordChar(unsigned char c);  // WordChars

}  // namespace kestro
