// The instructions the processor offers the kernels that use them. Where the C library
// tells what it found at start-up, it is asked: under a hypervisor each question put to
// the processor itself (CPUID) costs microseconds, and the compiler's own check asks a
// dozen of them at every start.
#pragma once

namespace kestro {

bool CpuHasAvx2();
bool CpuHasSsse3AndPopcnt();

}  // namespace kestro
