#include "platform/error_reason.h"

#include <cstring>

namespace kestro {

// The Windows C runtime's messages are English.
std::string ErrorReason(int err) { return std::strerror(err); }

}  // namespace kestro
