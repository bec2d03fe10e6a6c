#pragma once
// The smallest and largest map coordinates of a list of points or entries.

#include <algorithm>
#include <limits>

namespace lumo::testing {

struct MapSpan {
  float lowX = std::numeric_limits<float>::infinity(), highX = -std::numeric_limits<float>::infinity();
  float lowY = std::numeric_limits<float>::infinity(), highY = -std::numeric_limits<float>::infinity();
};

// Anything with float members x and y.
template <typename Points>
MapSpan spanOf(const Points& points) {
  MapSpan span;
  for (const auto& p : points) {
    span.lowX = std::min(span.lowX, p.x), span.highX = std::max(span.highX, p.x);
    span.lowY = std::min(span.lowY, p.y), span.highY = std::max(span.highY, p.y);
  }
  return span;
}

}  // namespace lumo::testing
