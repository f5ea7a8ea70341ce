#include "platform/cpu_features.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#define KESTRO_CPUID 1
#endif

namespace kestro {

#if defined(KESTRO_CPUID)
namespace {

// Two questions, asked once: the compiler's own check asks every one it knows of.
struct Features {
  bool ssse3Popcnt = false;
  bool avx2 = false;
};

const Features& Found() {
  static const Features found = [] {
    Features f;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return f;
    f.ssse3Popcnt = (c & bit_SSSE3) && (c & bit_POPCNT);
    // AVX2 also needs the system to keep the wide registers across switches.
    if (!(c & bit_OSXSAVE) || !(c & bit_AVX)) return f;
    unsigned lo = 0, hi = 0;
    __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    if ((lo & 6) != 6 || !__get_cpuid_count(7, 0, &a, &b, &c, &d)) return f;
    f.avx2 = (b & bit_AVX2) != 0;
    return f;
  }();
  return found;
}

}  // namespace

bool CpuHasAvx2() { return Found().avx2; }
bool CpuHasSsse3AndPopcnt() { return Found().ssse3Popcnt; }
#else
bool CpuHasAvx2() { return false; }
bool CpuHasSsse3AndPopcnt() { return false; }
#endif

}  // namespace kestro
