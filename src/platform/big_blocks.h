// Large blocks of memory for bulk data (the line arena): whole pages from the system,
// so that giving a block back costs next to nothing.
#pragma once

#include <cstddef>

namespace kestro {

constexpr size_t BigBlockBytes = size_t{2} << 20;

// A zeroed block of BigBlockBytes, of ordinary pages, so that a block's unused room
// takes no memory until it is filled; throws std::bad_alloc when there is no memory.
void* AllocateBigBlock();
void FreeBigBlock(void* block);

}  // namespace kestro
