#include "platform/block_range.h"

#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <new>

namespace kestro {

namespace {

constexpr size_t Page = 4096;
constexpr size_t MinReserve = size_t{1} << 20;

// Where address space is limited, the range takes a share of it that leaves the rest of
// the program room.
size_t Wanted() {
  size_t wanted = BlockRange::MaxBytes;
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    wanted = std::min(wanted, std::max<size_t>(static_cast<size_t>(limit.rlim_cur) / 4, MinReserve));
  return wanted;
}

}  // namespace

BlockRange::~BlockRange() {
  if (start_) ::munmap(start_, reserved_);
}

char* BlockRange::Grow(size_t bytes) {
  bytes = (bytes + Page - 1) / Page * Page;
  if (!start_) {
    for (size_t size = Wanted(); size >= MinReserve; size /= 2) {
      void* range = ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
      if (range != MAP_FAILED) {
        start_ = static_cast<char*>(range);
        reserved_ = size;
        break;
      }
    }
    if (!start_) throw std::bad_alloc();
  }
  if (bytes > reserved_ - used_) throw std::bad_alloc();
  // Ordinary pages, not huge ones: where the system runs under a host that gives its
  // memory back page by page, a fresh huge page costs several times more to touch first
  // than the pages it stands for, and the list's passes read its blocks mostly in order.
  char* block = start_ + used_;
  if (::mprotect(block, bytes, PROT_READ | PROT_WRITE) != 0) throw std::bad_alloc();
  used_ += bytes;
  return block;
}

void BlockRange::ShrinkTo(size_t bytes) {
  bytes = (bytes + Page - 1) / Page * Page;
  if (!start_ || bytes >= used_) return;
  // A fresh mapping in place drops the pages and keeps the address space taken.
  if (::mmap(start_ + bytes, used_ - bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0) ==
      MAP_FAILED)
    return;  // the pages stay in use and are used again: nothing is lost
  used_ = bytes;
}

}  // namespace kestro
