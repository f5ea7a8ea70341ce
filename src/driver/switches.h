// Switches on the command line and in configuration files.
#pragma once

#include <string>

namespace kestro {

struct Run;

// S is already upper-cased. False when the switch was reported as an error (the run
// then ends).
bool HandleSwitch(Run& run, const std::string& s);
// Applies every switch line of the file; sets run.configError when it reported one.
void ReadConfigFile(Run& run, const std::string& fileName);

}  // namespace kestro
