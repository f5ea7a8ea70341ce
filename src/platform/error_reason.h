// The system's own words for a failed file operation, shown after an error message.
#pragma once

#include <string>

namespace kestro {

// English whatever the locale, as the rest of Kestro's texts are; plain ASCII.
std::string ErrorReason(int err);
// The reason as it follows a name in an error message: " (No such file or directory)".
inline std::string ReasonAfterName(int err) { return " (" + ErrorReason(err) + ")"; }

}  // namespace kestro
