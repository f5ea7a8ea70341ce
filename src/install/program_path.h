// Where the kestro program installed beside kestro-install stands, and how an
// EXTERNUTIL entry names it for the shell GoldED+ runs its utilities through.
#pragma once

#include <string>
#include <string_view>

namespace kestro {

// The absolute path of `kestro` (kestro.exe on Windows) in this program's folder;
// empty when it cannot be found out.
std::string KestroBesideThisProgram(const char* argv0);

// The command line `program arguments` as cmd.exe /c reads it: GoldED+ on Windows
// runs its utilities through system(). A program path that needs quotes gets them,
// and then the whole line a further pair, which cmd strips before it runs the line.
std::string CmdCommandLine(std::string_view program, std::string_view arguments);

}  // namespace kestro
