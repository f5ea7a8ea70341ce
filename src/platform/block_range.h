// One stretch of address space for bulk data (the line arena), taken as a whole and filled
// block after block, so that everything in it lies within a known distance of everything
// else: the arena's nodes link to each other in 32 bits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestro {

class BlockRange {
 public:
  BlockRange() = default;
  ~BlockRange();
  BlockRange(const BlockRange&) = delete;
  BlockRange& operator=(const BlockRange&) = delete;

  // The next `bytes` of the range, zeroed; the range is taken at the first call. Ordinary
  // pages, so that a block's unused room takes no memory until it is filled. Throws
  // std::bad_alloc when there is no memory or the range is full.
  char* Grow(size_t bytes);
  // Gives back every block after the first `bytes`, which stay as they are.
  void ShrinkTo(size_t bytes);
  // The range taken, where all of Grow's blocks lie: at most MaxBytes, less where the
  // system limits address space.
  size_t reserved() const { return reserved_; }
  static constexpr size_t MaxBytes = sizeof(size_t) >= 8 ? static_cast<size_t>(uint64_t{32} << 30) : size_t{1} << 30;

 private:
  char* start_ = nullptr;
  size_t reserved_ = 0;
  size_t used_ = 0;
};

}  // namespace kestro
