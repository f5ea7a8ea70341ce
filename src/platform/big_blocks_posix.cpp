#include "platform/big_blocks.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace kestro {

void* AllocateBigBlock(bool hugePages) {
  // Twice the size, then trimmed to a block on a block boundary: a huge page must be
  // aligned to its size.
  void* raw = ::mmap(nullptr, 2 * BigBlockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + BigBlockBytes - 1) & ~(uintptr_t{BigBlockBytes} - 1);
  if (aligned > start) ::munmap(raw, aligned - start);
  const uintptr_t tail = aligned + BigBlockBytes;
  if (start + 2 * BigBlockBytes > tail) ::munmap(reinterpret_cast<void*>(tail), start + 2 * BigBlockBytes - tail);
  void* block = reinterpret_cast<void*>(aligned);
#if defined(MADV_HUGEPAGE) && defined(MADV_NOHUGEPAGE)
  // A hint: without it the block still works.
  ::madvise(block, BigBlockBytes, hugePages ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
#else
  (void)hugePages;
#endif
  return block;
}

void FreeBigBlock(void* block) {
  if (block) ::munmap(block, BigBlockBytes);
}

}  // namespace kestro
