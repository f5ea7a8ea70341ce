#include <windows.h>

#include <string>

#include "install/program_path.h"
#include "platform/wide_text.h"

namespace kestro {

std::string KestroBesideThisProgram(const char*) {
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (n == 0) return {};
    if (n < self.size()) {
      self.resize(n);
      break;
    }
    self.resize(self.size() * 2);  // cut short: try again with more room
  }
  const size_t slash = self.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return {};
  return Utf8FromWide(self.substr(0, slash + 1) + L"kestro.exe");
}

}  // namespace kestro
