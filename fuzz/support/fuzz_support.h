// Shared by the fuzz targets: a private scratch directory that is the current one, and
// an input split into parts.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace kestro::fuzz {

// Created once per process, emptied for every input.
inline const std::filesystem::path& ScratchDir() {
  static const std::filesystem::path dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kestro-fuzz-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    std::filesystem::current_path(tmpl);
    return std::filesystem::path(tmpl);
  }();
  return dir;
}

inline void ClearScratch() {
  for (const auto& e : std::filesystem::directory_iterator(ScratchDir())) std::filesystem::remove_all(e.path());
}

inline void WriteFile(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The parts of an input separated by the line "%%" (so seeds stay readable).
inline std::vector<std::string> Split(const uint8_t* data, size_t size, size_t parts) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> out;
  constexpr std::string_view Mark = "\n%%\n";
  while (out.size() + 1 < parts) {
    const size_t at = in.find(Mark);
    if (at == std::string_view::npos) break;
    out.emplace_back(in.substr(0, at));
    in.remove_prefix(at + Mark.size());
  }
  out.emplace_back(in);
  out.resize(parts);
  return out;
}

// Fuzzed names stay inside the scratch directory: no separator after the first byte.
inline std::string Confined(std::string s) {
  for (size_t i = 1; i < s.size(); ++i)
    if (s[i] == '/' || s[i] == '\\') s[i] = '_';
  if (!s.empty() && s[0] == '\\') s[0] = '_';
  return s;
}

#define KESTRO_FUZZ_CHECK(cond)                                              \
  do {                                                                        \
    if (!(cond)) {                                                            \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                           \
    }                                                                         \
  } while (0)

}  // namespace kestro::fuzz
