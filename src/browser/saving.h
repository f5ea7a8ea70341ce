#pragma once

#include <string>
#include <string_view>

namespace kestro {

struct Run;

void SaveLine(Run& run);      // Enter
void SaveAllLines(Run& run);  // Ctrl-Enter
// Appends one line (CR LF ended) to the current output file.
void AppendToOutputFile(Run& run, std::string_view text);
// Appends lines, each already ended with CR LF, in one write: to the current output
// file, or to the file at `path`.
void AppendLinesToOutputFile(Run& run, std::string_view lines);
void AppendLinesTo(Run& run, const std::string& path, std::string_view lines);

}  // namespace kestro
