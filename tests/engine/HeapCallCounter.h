// Counts calls of the global allocation functions while a test has armed the
// counter. HeapCallCounter.cpp replaces operator new and delete for the whole
// test program, so a program links it once and only where the counts matter.

#pragma once

namespace lumo::test {

struct HeapCalls {
  int allocations = 0;
  int frees = 0;  // deletes of a non-null pointer
};

void startCountingHeapCalls();           // from zero
HeapCalls stopCountingHeapCalls();       // what was counted since the start

}  // namespace lumo::test
