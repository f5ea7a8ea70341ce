// A benchmark's own temporary folder, removed with everything in it.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace kestro {

// The folder's path itself, so that `dir / "file"` reads as before.
struct ScratchDir : std::filesystem::path {
  explicit ScratchDir(std::string_view name) {
    std::string tmpl = (std::filesystem::temp_directory_path() / ("kestro-" + std::string(name) + "-XXXXXX")).string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    assign(tmpl);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(*this, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
};

}  // namespace kestro
