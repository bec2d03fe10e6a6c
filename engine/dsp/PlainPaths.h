#pragma once
// The engine's shortcuts (settled lanes passed over, voices side by side,
// runs between edges, blocks in passes, ...) must give the samples of the
// plain path they stand in for. Tests and benchmarks switch them off through
// PlainPaths, a friend of each class that has them, defined by the tests
// (tests/support/PlainPaths.h); the product never switches them.

namespace lumo::engine {
struct PlainPaths;
}  // namespace lumo::engine
