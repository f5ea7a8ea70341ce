/*
 * Reports failures by throwing a FatalError that owns its place text.
 */
#include "platform/fatal.h"

namespace kestro {

void Fatal(int code, std::string_view place) { throw FatalError{code, std::string(place)}; }

void FatalFile(int err, FileOp op, std::string_view path) {
  // Keeps the raw err too, since code holds only its DOS translation.
  throw FatalError{DosErrorNumber(err, op), std::string(FileOpName(op)) + " " + std::string(path), err};
}

}  // namespace kestro
