// The instructions the processor offers the kernels that use them, asked of it once.
// Under a hypervisor each question put to the processor (CPUID) costs microseconds, and
// the compiler's own check asks a dozen of them at every start.
#pragma once

namespace kestro {

bool CpuHasAvx2();
bool CpuHasSsse3AndPopcnt();

}  // namespace kestro
