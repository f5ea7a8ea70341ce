#include <windows.h>

#include <new>

#include "platform/block_range.h"

namespace kestro {

namespace {

constexpr size_t Page = 4096;
constexpr size_t MinReserve = size_t{1} << 20;

}  // namespace

BlockRange::~BlockRange() {
  if (start_) ::VirtualFree(start_, 0, MEM_RELEASE);
}

// Large pages need a privilege users seldom have, so blocks are made of ordinary ones.
char* BlockRange::Grow(size_t bytes) {
  bytes = (bytes + Page - 1) / Page * Page;
  if (!start_) {
    for (size_t size = MaxBytes; size >= MinReserve && !start_; size /= 2) {
      start_ = static_cast<char*>(::VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS));
      if (start_) reserved_ = size;
    }
    if (!start_) throw std::bad_alloc();
  }
  if (bytes > reserved_ - used_) throw std::bad_alloc();
  char* block = start_ + used_;
  if (!::VirtualAlloc(block, bytes, MEM_COMMIT, PAGE_READWRITE)) throw std::bad_alloc();
  used_ += bytes;
  return block;
}

void BlockRange::ShrinkTo(size_t bytes) {
  bytes = (bytes + Page - 1) / Page * Page;
  if (!start_ || bytes >= used_) return;
  if (!::VirtualFree(start_ + bytes, used_ - bytes, MEM_DECOMMIT)) return;  // kept and used again
  used_ = bytes;
}

}  // namespace kestro
