// The list rebuilds behind the options dialog's check boxes.
#pragma once

#include <cstdint>

#include "lines/line_list.h"
#include "platform/charset.h"

namespace kestro {

// Each works on a list of taglines, one separator and origins; those that free nodes
// return how many.
void SortTaglines(LineList& list, const LineOrder& order = {});
void SortOrigins(LineList& list, const LineOrder& order = {});
// Removes every line that a later line (the separator included) equals by comparison
// key in the texts' set; the separator itself always stays.
int32_t DedupeLines(LineList& list, LineSets sets = {});
int32_t DropOrigins(LineList& list);
int32_t DropTaglines(LineList& list);

// A list without a separator (a tagline file's): sorted whole.
void SortLines(LineList& list, const LineOrder& order = {});

}  // namespace kestro
