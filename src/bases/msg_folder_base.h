// A folder of *.MSG files (FTS1 and OPUS alike), read by their numbers in order.
#pragma once

#include <memory>
#include <string>

#include "bases/message_base.h"

namespace kestro {

std::unique_ptr<MessageBase> OpenMsgFolderBase(DosFiles& files, const std::string& folder, int& err,
                                               std::string& failedPath);

}  // namespace kestro
