#pragma once
// Counts the memory maps the calling thread makes while armed. In a build
// without sanitizers ThreadMemoryMaps.cpp replaces mmap, munmap, mremap and
// madvise for the whole test program (a sanitizer's runtime keeps its own);
// in every build watchEngineMaps() counts the pages the engine takes and
// maps through the page source and mapper the plug-in installs. List the
// file in the sources of the programs that count, and nowhere else.

namespace lumo::testing {

// After the plug-in is created (it installs the platform's source and
// mapper): the same, counted.
void watchEngineMaps();
void startCountingThreadMaps();  // this thread, from zero
int stopCountingThreadMaps();    // what this thread mapped since the start

}  // namespace lumo::testing
