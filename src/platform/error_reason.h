// The system's own words for a failed file operation, shown after an error message.
#pragma once

#include <string>

namespace kestro {

// English whatever the locale, as the rest of Kestro's texts are; plain ASCII.
std::string ErrorReason(int err);

}  // namespace kestro
