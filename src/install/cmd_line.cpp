#include <string>

#include "install/program_path.h"

namespace kestro {

std::string CmdCommandLine(std::string_view program, std::string_view arguments) {
  // Blanks and the characters cmd reads as its own need quotes around the path.
  const bool plain = !program.empty() && program.find_first_of(" \t&()[]{}^=;!'+,`~%|<>@") == std::string_view::npos;
  std::string line = plain ? std::string(program) : "\"" + std::string(program) + "\"";
  if (!arguments.empty()) line += " " + std::string(arguments);
  // A line that starts with a quote loses its first and last quote to cmd /c unless
  // exactly two quotes around a plain program name stand in it; an outer pair is
  // what it loses then, whatever the path holds.
  return plain ? line : "\"" + line + "\"";
}

}  // namespace kestro
