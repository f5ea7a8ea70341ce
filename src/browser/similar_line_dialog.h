/*
 * Asks which of two similar lines to keep; choice positions 1 to 3 are cast straight to the enum.
 */
#pragma once

#include <string_view>

namespace kestro {

struct Run;

enum class SimilarChoice { Cancelled = 0, KeepSelected = 1, KeepFile = 2, KeepBoth = 3 };

SimilarChoice SimilarLineDialog(Run& run, std::string_view fileLine, std::string_view selectedLine);

}  // namespace kestro
