#pragma once

#include <string>
#include <string_view>

namespace kestro {

struct Run;
class Machine;

void EditLine(Run& run);                                // Ins
void LineEditor(Run& run, int row, std::string& text);  // row is a screen row, 0-based
void DrawEditRow(Machine& m, std::string_view text, int row);
std::string TrimRight(std::string_view text);
bool IsWordChar(unsigned char c);  // WordChars

}  // namespace kestro
