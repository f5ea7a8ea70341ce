// A JAM area: the header file (.jhr), the text file (.jdt) and the index (.jdx) of one
// base name, read in the order of the index.
#pragma once

#include <memory>
#include <string>

#include "bases/message_base.h"

namespace kestro {

std::unique_ptr<MessageBase> OpenJamBase(DosFiles& files, const std::string& basePath, int& err,
                                         std::string& failedPath);

}  // namespace kestro
