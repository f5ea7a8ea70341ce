#pragma once

#include <string>
#include <string_view>

namespace kestro {

struct Run;
struct LineNode;

void SaveLine(Run& run);      // Enter
void SaveAllLines(Run& run);  // Ctrl-Enter
// Appends one line (CR LF ended) to the current output file.
void AppendToOutputFile(Run& run, std::string_view text);
// Appends lines, each already ended with CR LF, in one write: to the current output
// file, or to the file at `path`.
void AppendLinesToOutputFile(Run& run, std::string_view lines);
void AppendLinesTo(Run& run, const std::string& path, std::string_view lines);

// A line read from an echo area in another set holds "?" for letters the file's set
// lacks; the status line says so once such a line is saved.
bool LostLetters(const Run& run, const LineNode* node);
void ShowLettersLost(Run& run);

}  // namespace kestro
