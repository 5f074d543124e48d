#pragma once

namespace korvane {

// The processors this process may run on: those of its CPU affinity (taskset,
// a cpuset), not all the machine has; at least 1.
unsigned UsableCores();

} // namespace korvane
