// Text between the program's UTF-8 and the wide characters of the Windows API.
#pragma once

#include <string>
#include <vector>

namespace kestro {

std::wstring WideFromUtf8(const std::string& utf8);
std::string Utf8FromWide(const std::wstring& wide);
// A host path for the wide API: long paths (past MAX_PATH) given the \\?\ form.
std::wstring WidePath(const std::string& utf8Path);
// The command line's words as UTF-8: argv holds them in the ANSI code page, where a
// name outside it is lost.
std::vector<std::string> CommandLineWords();

}  // namespace kestro
