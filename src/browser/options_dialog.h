#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lines/line_list.h"

namespace kestro {

struct Run;

void OptionsDialog(Run& run);  // F2

// An output file's name as its 12-column field in the dialog shows it.
std::string PaneFieldText(std::string_view fileName);

}  // namespace kestro
