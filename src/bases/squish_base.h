// A Squish area: the data file (.sqd) of frames and its index (.sqi), read in the order
// of the index; without a usable index, along the chain of frames.
#pragma once

#include <memory>
#include <string>

#include "bases/message_base.h"

namespace kestro {

std::unique_ptr<MessageBase> OpenSquishBase(DosFiles& files, const std::string& basePath, int& err,
                                            std::string& failedPath);

}  // namespace kestro
