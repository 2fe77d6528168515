#pragma once
// A rough figure for the processor's speed, from its "bogomips" line, that
// sets the default of RES_CPU_GRAPHICS_POWER (how much the 3D view may do
// while the user drags). Needs nothing but the file, so the catalogue can call
// it before the colour tables exist.

// 10000 when the figure is below 1000, 29999 below 1300, 49999 otherwise, or
// when the file cannot be read or holds no readable figure. Reads at most the
// first 8192 bytes of `path`.
long guess_cpu_power(const char *path = "/proc/cpuinfo");
