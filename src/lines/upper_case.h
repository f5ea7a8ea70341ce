#pragma once

#include <string>

namespace kestro {

// Upper-cases ASCII letters and eleven accented letters of code page 437, in place.
void UpperCase437(std::string& text);

}  // namespace kestro
