#pragma once

namespace kestro {

struct Run;

void OptionsDialog(Run& run);  // F2

}  // namespace kestro
