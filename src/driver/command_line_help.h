// What `kestro --help` prints: every switch and key, one line each.
#pragma once

#include <string>

namespace kestro {

std::string CommandLineHelp();

}  // namespace kestro
