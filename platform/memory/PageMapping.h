#pragma once
// Fresh memory is mapped page by page on first write, one fault per page;
// mapping a large block's pages in one call costs far less (about half on
// the machines measured), so a new instance starts sooner.

#include <cstddef>

namespace lumo::platform {

// Maps, ready for writing, every whole page inside [start, start + bytes) in
// one call; the bytes keep their values, the partial pages at either end are
// left alone. False when nothing was mapped: no whole page inside, or a
// system without the call (its first writes then map the pages as before).
bool mapPagesForWriting(void* start, std::size_t bytes);

// Pages of their own from the system holding `bytes`, zeroed and mapped for
// writing in one call (as far as the system can), or null. Nothing in the
// process has touched them: a byte never written is never touched. They are
// kept out of every child the process forks: a fork shares the process's
// pages with the child until either writes, and the next write of each,
// by a real-time thread as much as any, would fault, however long ago it
// was mapped (a GUI toolkit forks to run a program as its first window
// opens). So no child may use them. They are marked so as the next fork()
// begins, from whichever thread (a child made without fork's handlers, by a
// bare clone, keeps them).
void* takeFreshPages(std::size_t bytes);
// Gives back what takeFreshPages gave (the same `bytes`).
void giveBackPages(void* start, std::size_t bytes);

}  // namespace lumo::platform
