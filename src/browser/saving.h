#pragma once

#include <string>
#include <string_view>

namespace kestro {

struct Run;
struct LineNode;

void SaveLine(Run& run);      // Enter
void SaveAllLines(Run& run);  // Ctrl-Enter
// Appends lines, each already ended with CR LF, in one write under the file's lock: to
// the current output file, or to the file at `path`. False when the user gave up
// waiting for the lock, and nothing was written.
bool AppendLinesToOutputFile(Run& run, std::string_view lines);
bool AppendLinesTo(Run& run, const std::string& path, std::string_view lines);

// A line read from an echo area in another set holds "?" for letters the file's set
// lacks; the status line says so once such a line is saved.
bool LostLetters(const Run& run, const LineNode* node);
void ShowLettersLost(Run& run);

}  // namespace kestro
