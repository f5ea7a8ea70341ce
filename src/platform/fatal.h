// The fatal-error path: a failure the program does not handle ends the run with
// "Runtime error NNN at <place>" and the number as exit code, terminal restored first.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos_files.h"

namespace kestro {

constexpr int OutOfMemoryError = 203;

struct FatalError {
  int code;
  std::string place;
  int err = 0;  // the system's error number of a failed file operation; 0 for others
};

[[noreturn]] void Fatal(int code, std::string_view place);
// For a failed file operation: the DOS error number and "<op> <path>" as the place.
[[noreturn]] void FatalFile(int err, FileOp op, std::string_view path);
// Checks the result of a file operation.
inline void CheckFile(int err, FileOp op, std::string_view path) {
  if (err) FatalFile(err, op, path);
}

}  // namespace kestro
