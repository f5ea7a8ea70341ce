#include "platform/error_reason.h"

#include "platform/dos_files.h"

#include <cstring>

namespace kestro {

// The Windows C runtime's messages are English.
std::string ErrorReason(int err) {
  if (err == NotRegularFile) return "not a regular file";
  return std::strerror(err);
}

}  // namespace kestro
