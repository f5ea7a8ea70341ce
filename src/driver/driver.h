// One Kestro run from its command line to its exit code.
#pragma once

#include <string>
#include <vector>

namespace kestro {

class Machine;
struct Run;

// args excludes the program name. Returns the exit code; the fatal-error path has
// already restored the terminal and printed its line when it returns a non-zero code.
int RunKestro(Machine& machine, const std::vector<std::string>& args);
// On a run made for it and not used before: a run starts from its own construction.
int RunKestro(Run& run, const std::vector<std::string>& args);

}  // namespace kestro
