/*
 * Each converter calls the API twice, first for the length, then to fill a string of that size.
 * The path and command-line functions build on them.
 */
#include "platform/wide_text.h"

#include <windows.h>
// After windows.h:
#include <shellapi.h>

namespace kestro {

std::wstring WideFromUtf8(const std::string& utf8) {
  // The API treats a length of zero as an error, so empty text is answered here.
  if (utf8.empty()) return {};
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

std::string Utf8FromWide(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                      nullptr);
  std::string utf8(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n, nullptr, nullptr);
  return utf8;
}

std::wstring WidePath(const std::string& utf8Path) {
  std::wstring wide = WideFromUtf8(utf8Path);
  // Below MAX_PATH (less room for a temporary name beside it) the plain form works.
  if (wide.size() < MAX_PATH - 16 || wide.starts_with(L"\\\\?\\")) return wide;
  const DWORD n = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return wide;
  std::wstring full(n, L'\0');
  const DWORD got = ::GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  // The sizing call counts the terminating null and a successful fill does not, so a good result
  // is below n.
  if (got == 0 || got >= n) return wide;
  full.resize(got);
  // A share such as \\host\dir becomes \\?\UNC\host\dir, its two leading backslashes dropped.
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::vector<std::string> CommandLineWords() {
  std::vector<std::string> words;
  int count = 0;
  if (LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
    for (int i = 0; i < count; ++i) words.push_back(Utf8FromWide(argv[i]));
    ::LocalFree(argv);
  }
  return words;
}

}  // namespace kestro
