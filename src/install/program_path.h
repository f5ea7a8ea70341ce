// What differs between the systems for kestro-install: where the kestro program beside
// it stands, where GoldED+ looks for its configuration, how paths are spelt, and how an
// EXTERNUTIL entry names a program for the shell GoldED+ runs its utilities through
// (sh on POSIX, cmd on Windows). Each system has its own file (program_path_posix.cpp,
// program_path_win32.cpp); the rest of the installer is the same on both.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestro {

// The absolute path of `kestro` (kestro.exe on Windows) in this program's folder;
// empty when it cannot be found out.
std::string KestroBesideThisProgram(const char* argv0);
// The folder this program stands in, with its separator at the end; empty when unknown.
std::string ThisProgramFolder(const char* argv0);

// Where GoldED+ built for this system looks for its configuration, in its order:
// the variables first (each naming a file or a folder), then the user's folders, then
// the current directory, then (on Windows) the program's own folder.
struct ConfigPlaces {
  std::vector<std::string> variables;    // GOLDED, GED (GEDW32 before them on Windows)
  std::vector<std::string> userFolders;  // "~/fido/etc/", ... as GoldED+ spells them
  bool programFolderLast = false;
  std::string systemName;  // the name tried before golded.cfg in a folder
};
ConfigPlaces GoldedConfigPlaces();

// "~/" and "~user/" at the start as GoldED+ expands them (the home folder of this user
// or the one named); unchanged where the system has drive letters instead.
std::string ExpandHome(std::string_view path);
bool IsFolder(const std::string& path);
// The current directory with its separator at the end; empty when unknown.
std::string CurrentFolder();
// A path from the root (or a drive's root), which GoldED+ takes as it stands.
bool IsAbsolutePath(std::string_view path);
// GoldED+'s own separator for the slashes of the other kind.
std::string HostSlashes(std::string_view path);
char PathSeparator();

// The command of an EXTERNUTIL entry: the program, then the arguments, as the shell
// reads them.
std::string EntryCommand(std::string_view program, const std::vector<std::string>& arguments);
// One argument as the shell hands it over unchanged (blanks and quotes kept).
std::string EntryArgument(std::string_view argument);
// Does the command (of an entry) run that program?
bool CommandRuns(std::string_view command, std::string_view program);

// The command line `program arguments` as cmd.exe /c reads it: GoldED+ on Windows
// runs its utilities through system(). A program path that needs quotes gets them,
// and then the whole line a further pair, which cmd strips before it runs the line.
std::string CmdCommandLine(std::string_view program, std::string_view arguments);
// The path as one word for sh.
std::string ShellWord(std::string_view path);
// The first word of a command as sh reads it, quotes and backslashes taken off.
std::string FirstShellWord(std::string_view command);

}  // namespace kestro
