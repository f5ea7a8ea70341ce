// How sh and cmd read the words of a command line. Both are here on every system, so
// that either can be tested anywhere; each system's file picks its own.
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

std::string ShellWord(std::string_view path) {
  bool plain = !path.empty();
  for (char c : path) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      std::string_view("/._-+,:%@").find(c) != std::string_view::npos;
    if (!safe) plain = false;
  }
  if (plain) return std::string(path);
  std::string word = "'";
  for (char c : path) {
    if (c == '\'') word += "'\\''";
    else word += c;
  }
  return word + "'";
}

std::string FirstShellWord(std::string_view command) {
  std::string word;
  size_t i = 0;
  while (i < command.size() && (command[i] == ' ' || command[i] == '\t')) ++i;
  for (; i < command.size() && command[i] != ' ' && command[i] != '\t'; ++i) {
    const char c = command[i];
    if (c == '\'') {
      for (++i; i < command.size() && command[i] != '\''; ++i) word += command[i];
    } else if (c == '"') {
      for (++i; i < command.size() && command[i] != '"'; ++i) {
        if (command[i] == '\\' && i + 1 < command.size() && std::string_view("\\\"$`").find(command[i + 1]) != std::string_view::npos)
          ++i;
        word += command[i];
      }
    } else if (c == '\\' && i + 1 < command.size()) {
      word += command[++i];
    } else {
      word += c;
    }
  }
  return word;
}

}  // namespace kestro
