// Tables made for one character set at a time, each the first time it is asked for. A
// run reads one or two sets; making the tables of all fifteen at its start cost it a
// page fault for every 4 KB they filled, more than the rest of its start-up.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>

#include "platform/charset.h"

namespace kestro {

template <typename Table>
class SetTables {
 public:
  constexpr SetTables() = default;
  ~SetTables() {
    for (auto& t : tables_) delete t.load(std::memory_order_acquire);
  }
  SetTables(const SetTables&) = delete;
  SetTables& operator=(const SetTables&) = delete;

  // The set's table, `make(set)` building it the first time.
  template <typename Make>
  const Table& Of(Charset set, Make&& make) {
    if (const Table* t = tables_[static_cast<size_t>(set)].load(std::memory_order_acquire)) [[likely]]
      return *t;
    return Made(set, make);
  }

 private:
  // Kept out of line, so that the look-up above stays small enough to be inlined where a
  // table is asked for line by line.
  template <typename Make>
  [[gnu::noinline]] const Table& Made(Charset set, Make& make) {
    std::atomic<const Table*>& slot = tables_[static_cast<size_t>(set)];
    auto made = std::make_unique<const Table>(make(set));
    const Table* first = nullptr;
    if (slot.compare_exchange_strong(first, made.get(), std::memory_order_acq_rel)) return *made.release();
    return *first;  // made at the same time elsewhere: that one stays
  }

  std::array<std::atomic<const Table*>, CharsetCount> tables_{};
};

}  // namespace kestro
