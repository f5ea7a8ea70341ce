#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lines/line_list.h"

namespace kestro {

struct Run;

void OptionsDialog(Run& run);  // F2

// The list rebuilds behind the dialog's check boxes, on a list of taglines, one
// separator and origins. Those that free nodes return how many.
void SortTaglines(LineList& list);
void SortOrigins(LineList& list);
// Removes every line that a later line (the separator included) equals by comparison
// key; the separator itself always stays.
int32_t DedupeLines(LineList& list);
int32_t DropOrigins(LineList& list);
int32_t DropTaglines(LineList& list);

// An output file's name as its 12-column field in the dialog shows it.
std::string PaneFieldText(std::string_view fileName);

}  // namespace kestro
