#include <windows.h>

#include <string>

#include "install/program_path.h"
#include "platform/wide_text.h"

namespace kestro {

namespace {

std::wstring ThisProgram() {
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (n == 0) return {};
    if (n < self.size()) {
      self.resize(n);
      return self;
    }
    self.resize(self.size() * 2);  // cut short: try again with more room
  }
}

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string ThisProgramFolder(const char*) {
  const std::wstring self = ThisProgram();
  const size_t slash = self.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return {};
  return Utf8FromWide(self.substr(0, slash + 1));
}

std::string KestroBesideThisProgram(const char* argv0) {
  const std::string folder = ThisProgramFolder(argv0);
  return folder.empty() ? folder : folder + "kestro.exe";
}

ConfigPlaces GoldedConfigPlaces() { return {{"GEDW32", "GOLDED", "GED"}, {}, true, "gedw32.cfg"}; }

std::string ExpandHome(std::string_view path) { return std::string(path); }

bool IsFolder(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attributes = ::GetFileAttributesW(WideFromUtf8(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string CurrentFolder() {
  const DWORD n = ::GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return {};
  std::wstring here(n, L'\0');
  const DWORD got = ::GetCurrentDirectoryW(n, here.data());
  if (got == 0 || got >= n) return {};
  here.resize(got);
  std::string s = Utf8FromWide(here);
  return s.ends_with('\\') || s.ends_with('/') ? s : s + "\\";
}

bool IsAbsolutePath(std::string_view path) {
  auto slash = [](char c) { return c == '\\' || c == '/'; };
  if (!path.empty() && slash(path[0])) return true;
  return path.size() >= 3 && ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z')) &&
         path[1] == ':' && slash(path[2]);
}

std::string HostSlashes(std::string_view path) {
  std::string s(path);
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

char PathSeparator() { return '\\'; }

// As the C runtime splits a command line into arguments: quotes around a word with
// blanks, a quote inside written \", backslashes before a quote doubled.
std::string EntryArgument(std::string_view argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string_view::npos) return std::string(argument);
  std::string word = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    word.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    word += c;
  }
  word.append(backslashes * 2, '\\');
  return word + "\"";
}

std::string EntryCommand(std::string_view program, const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& a : arguments) line += (line.empty() ? "" : " ") + a;
  return CmdCommandLine(program, line);
}

// The program a line for cmd /c runs: an outer pair of quotes that cmd takes off goes
// first, then the name, quoted or up to a blank. Names are compared without regard to
// case, as the file system finds them.
bool CommandRuns(std::string_view command, std::string_view program) {
  size_t i = 0;
  while (i < command.size() && (command[i] == ' ' || command[i] == '\t')) ++i;
  if (command.substr(i).starts_with("\"\"")) ++i;
  std::string_view word;
  if (i < command.size() && command[i] == '"') {
    const size_t close = command.find('"', i + 1);
    word = command.substr(i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1);
  } else {
    const size_t end = command.find_first_of(" \t", i);
    word = command.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
  }
  return SameLetters(word, program);
}

}  // namespace kestro
