#pragma once

#include <string_view>

namespace kestro {

struct Run;

void SaveLine(Run& run);      // Enter
void SaveAllLines(Run& run);  // Ctrl-Enter
// Appends one line (CR LF ended) to the current output file.
void AppendToOutputFile(Run& run, std::string_view text);

}  // namespace kestro
