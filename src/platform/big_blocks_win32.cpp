#include <windows.h>

#include <new>

#include "platform/big_blocks.h"

namespace kestro {

// VirtualAlloc hands out memory on 64 KB boundaries; large pages need a privilege users
// seldom have, so the block is made of ordinary ones.
void* AllocateBigBlock() {
  void* block = ::VirtualAlloc(nullptr, BigBlockBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!block) throw std::bad_alloc();
  return block;
}

void FreeBigBlock(void* block) {
  if (block) ::VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace kestro
