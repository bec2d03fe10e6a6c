#pragma once
// Counts the calling thread's allocations while armed. ThreadHeapCalls.cpp
// replaces the global operator new and delete for the whole test program:
// list it in the sources of the programs that count, and nowhere else.

namespace lumo::testing {

void startCountingThreadAllocations();  // this thread, from zero
int stopCountingThreadAllocations();    // what this thread allocated since the start

}  // namespace lumo::testing
