#pragma once
// Which family of host the plug-in runs in, from the texts the host gives
// as its vendor and product names. A table row names the text it looks at,
// how it compares (exactly and case-sensitively, or: empty, or beginning
// with a prefix) and the text it expects. Families without a row belong to
// no host.

#include <cstddef>

#include "plugin/api/VstInstInterface.h"

namespace lumo::plugin {

enum class HostText { Vendor, Product };
enum class HostMatchRule { Equals, EmptyOrStartsWith };

struct HostMatch {
  HostFamily family;
  HostText text;
  HostMatchRule rule;
  const char* expected;  // for EmptyOrStartsWith: the prefix, or null for "empty only"
};

// The rows the plug-in knows.
extern const HostMatch kHostMatches[];
extern const std::size_t kHostMatchCount;

// True when the row matches the host's texts (never null).
bool matchesHost(const HostMatch& row, const char* vendor, const char* product);

}  // namespace lumo::plugin
