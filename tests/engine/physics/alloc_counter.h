// Heap allocations counted while a test asks: the program's through operator new, Bullet's through its
// allocator hook. The test binary replaces the global operator new for this.
#pragma once

namespace physics_tests {

struct AllocationCount {
    long ours = 0;   // operator new
    long bullet = 0; // btAlignedAlloc
};

// Whether Bullet's allocations reach the counter (its hook is set before main).
bool bullet_counted();
void start_counting();
AllocationCount stop_counting();

} // namespace physics_tests
