// A fresh run for every test: a headless machine, a Run on it, and a temporary
// directory that is the current directory while the test runs.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include "browser/run.h"
#include "platform/headless_machine.h"

namespace kestro::test {

class TempDir {
 public:
  TempDir() {
    // A fresh name, created exclusively: create_directory is false for one that exists.
    std::random_device rd;
    for (int attempt = 0;; ++attempt) {
      if (attempt == 100) throw std::runtime_error("no fresh temporary directory");
      path_ = std::filesystem::temp_directory_path() / ("kestro-test-" + std::to_string(rd()));
      if (std::filesystem::create_directory(path_)) break;
    }
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// What opening a folder as a file fails with: the system says so on POSIX; Windows
// only denies it.
#ifdef _WIN32
constexpr int FolderOpenError = EACCES;
#else
constexpr int FolderOpenError = EISDIR;
#endif

inline void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class RunTest : public ::testing::Test {
 protected:
  TempDir dir;
  HeadlessMachine machine;
  std::unique_ptr<kestro::Run> run = std::make_unique<kestro::Run>(machine);
};

}  // namespace kestro::test
