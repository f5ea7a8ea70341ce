#include "platform/cpu_features.h"

#if defined(__x86_64__) && defined(__has_include)
#if __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define KESTRO_LIBC_CPU 1
#endif
#endif

namespace kestro {

#if defined(KESTRO_LIBC_CPU)
bool CpuHasAvx2() { return CPU_FEATURE_ACTIVE(AVX2); }
bool CpuHasSsse3AndPopcnt() { return CPU_FEATURE_ACTIVE(SSSE3) && CPU_FEATURE_ACTIVE(POPCNT); }
#elif defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
bool CpuHasAvx2() {
  static const bool have = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
  }();
  return have;
}
bool CpuHasSsse3AndPopcnt() {
  static const bool have = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
  }();
  return have;
}
#else
bool CpuHasAvx2() { return false; }
bool CpuHasSsse3AndPopcnt() { return false; }
#endif

}  // namespace kestro
