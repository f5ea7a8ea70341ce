// Large blocks of memory for bulk data (the line arena): whole pages from the system,
// on huge pages where it offers them, so that filling a block faults rarely and giving
// it back costs next to nothing.
#pragma once

#include <cstddef>

namespace kestro {

constexpr size_t BigBlockBytes = size_t{2} << 20;

// A zeroed block of BigBlockBytes; throws std::bad_alloc when there is no memory. On
// huge pages only when asked: a block of them counts whole as soon as it is touched.
void* AllocateBigBlock(bool hugePages = true);
void FreeBigBlock(void* block);

}  // namespace kestro
