// One file of a message base, open for reading only, read at offsets through a window of
// its bytes so that messages stored in order cost few reads.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_files.h"

namespace kestro {

class BaseFile {
 public:
  explicit BaseFile(DosFiles& files) : files_(files) {}
  ~BaseFile();
  BaseFile(const BaseFile&) = delete;
  BaseFile& operator=(const BaseFile&) = delete;

  int Open(const std::string& hostPath);
  // The size when it was opened: what lies beyond was not there to be read.
  long long size() const { return size_; }
  // The bytes from offset on, at most length of them (fewer at the end of the file), as a
  // view valid until the next Read.
  int Read(long long offset, size_t length, std::string_view& out);
  int Close();

 private:
  DosFiles& files_;
  std::string hostPath_;
  int fd_ = -1;
  long long size_ = 0;
  std::vector<char> window_;
  long long windowStart_ = 0;
  size_t windowBytes_ = 0;
};

}  // namespace kestro
