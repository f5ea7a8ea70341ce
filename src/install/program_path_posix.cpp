#include <limits.h>
#include <stdlib.h>

#include <filesystem>

#include "install/program_path.h"

namespace kestro {

// GoldED runs the entry through sh from its own directory, so the entry must name the
// program by its absolute path.
std::string KestroBesideThisProgram(const char* argv0) {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec && argv0) {
    if (char* real = ::realpath(argv0, nullptr)) {
      self = real;
      ::free(real);
      ec.clear();
    }
  }
  if (ec || self.empty()) return {};
  return (self.parent_path() / "kestro").string();
}

}  // namespace kestro
