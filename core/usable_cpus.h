#pragma once
// How many threads can run at once for this process: the CPUs its affinity
// mask allows, fewer when a cgroup's CPU quota grants less. The machine's core
// count alone overstates both under taskset and in a container, where extra
// workers only queue for the same CPUs and add switches and memory.

#include <string>

// The CPUs a cgroup v2 "cpu.max" text grants ("QUOTA PERIOD", QUOTA "max" for
// none), rounded up, at most `cpus`; `cpus` when the text sets no quota or
// cannot be read.
unsigned cpus_under_quota(const std::string &cpu_max, unsigned cpus);

// The CPUs this process may run on, under every cpu.max quota of its cgroup
// and the cgroups above it; at least 1.
unsigned usable_cpus();
