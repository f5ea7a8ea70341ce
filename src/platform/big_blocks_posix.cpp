#include "platform/big_blocks.h"

#include <sys/mman.h>

#include <new>

namespace kestro {

void* AllocateBigBlock() {
  // Ordinary pages, not huge ones: where the system runs under a host that gives its
  // memory back page by page, a fresh huge page costs several times more to touch first
  // than the pages it stands for, and the list's passes read its blocks mostly in order.
  void* block = ::mmap(nullptr, BigBlockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  return block;
}

void FreeBigBlock(void* block) {
  if (block) ::munmap(block, BigBlockBytes);
}

}  // namespace kestro
