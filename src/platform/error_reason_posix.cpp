#include "platform/error_reason.h"

#include "platform/dos_files.h"

#include <locale.h>
#include <string.h>

namespace kestro {

std::string ErrorReason(int err) {
  if (err == NotRegularFile) return "not a regular file";
  // The C locale's messages: a translated reason would be in the locale's set, not
  // in the CP437 of the error screens.
  locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
  std::string reason = c ? strerror_l(err, c) : "error " + std::to_string(err);
  if (c) freelocale(c);
  return reason;
}

}  // namespace kestro
