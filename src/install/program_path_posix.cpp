/*
 * Finds the installer's own folder and the kestro program in it, gives the places to search for
 * GoldED+'s configuration, and builds and recognises entry commands for sh. Both program lookups
 * go through ThisProgram, and an empty result means the path is unknown. Folder names come back
 * with a slash at the end, so a file name can be appended directly.
 */
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "install/program_path.h"

namespace kestro {

namespace {

// The /proc link gives the running program's real path; argv0 is resolved only when that link
// cannot be read. `ec` doubles as the success flag, so the fallback has to clear it.
std::filesystem::path ThisProgram(const char* argv0) {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec && argv0) {
    if (char* real = ::realpath(argv0, nullptr)) {
      self = real;
      ::free(real);
      ec.clear();
    }
  }
  if (ec) return {};
  return self;
}

}  // namespace

// GoldED runs the entry through sh from its own directory, so the entry must name the
// program by its absolute path.
std::string KestroBesideThisProgram(const char* argv0) {
  const std::filesystem::path self = ThisProgram(argv0);
  if (self.empty()) return {};
  return (self.parent_path() / "kestro").string();
}

std::string ThisProgramFolder(const char* argv0) {
  const std::filesystem::path self = ThisProgram(argv0);
  return self.empty() ? std::string() : self.parent_path().string() + "/";
}

ConfigPlaces GoldedConfigPlaces() {
  return {{"GOLDED", "GED"}, {"~/fido/etc/", "~/ftn/etc/", "~/.golded/"}, false, "golded.conf"};
}

// "~/ftn/etc/" has an empty user name and takes the home folder from the password entry of the
// real user id, not from HOME. An unknown user leaves the path unchanged.
std::string ExpandHome(std::string_view path) {
  if (path.empty() || path[0] != '~') return std::string(path);
  const size_t slash = path.find_first_of("/\\", 1);
  const std::string user(path.substr(1, slash == std::string_view::npos ? std::string_view::npos : slash - 1));
  const struct passwd* pe = user.empty() ? ::getpwuid(::getuid()) : ::getpwnam(user.c_str());
  if (!pe || !pe->pw_dir) return std::string(path);
  std::string home = pe->pw_dir;
  if (slash != std::string_view::npos) home += path.substr(slash);
  return home;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string CurrentFolder() {
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  if (ec) return {};
  std::string s = here.string();
  // The root folder already ends in a slash and must not get a second one.
  return s.ends_with('/') ? s : s + "/";
}

bool IsAbsolutePath(std::string_view path) { return !path.empty() && (path[0] == '/' || path[0] == '\\'); }

std::string HostSlashes(std::string_view path) {
  std::string s(path);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

char PathSeparator() { return '/'; }

std::string EntryArgument(std::string_view argument) { return ShellWord(argument); }

// Only the program is quoted here; an argument with blanks must have gone through EntryArgument
// first.
std::string EntryCommand(std::string_view program, const std::vector<std::string>& arguments) {
  std::string command = ShellWord(program);
  for (const std::string& a : arguments) command += " " + a;
  return command;
}

// The unquoted first word must equal the path exactly, so another spelling of the same file does
// not match.
bool CommandRuns(std::string_view command, std::string_view program) { return FirstShellWord(command) == program; }

}  // namespace kestro
