#include "plugin/HostDetection.h"

#include <cstring>

namespace lumo::plugin {

// Our own wrapper names itself by its vendor text. A host that gives no
// product name is taken for one of the prefix family.
const HostMatch kHostMatches[] = {
    {HostFamily::ProductPrefixHost, HostText::Product, HostMatchRule::EmptyOrStartsWith, nullptr},
    {HostFamily::OwnAudioUnitWrapper, HostText::Vendor, HostMatchRule::Equals, "CorvaneAudioUnit"},
};
const std::size_t kHostMatchCount = sizeof kHostMatches / sizeof kHostMatches[0];

bool matchesHost(const HostMatch& row, const char* vendor, const char* product) {
  const char* text = row.text == HostText::Vendor ? vendor : product;
  switch (row.rule) {
    case HostMatchRule::Equals: return row.expected != nullptr && std::strcmp(text, row.expected) == 0;
    case HostMatchRule::EmptyOrStartsWith:
      return text[0] == '\0' ||
             (row.expected != nullptr && std::strncmp(text, row.expected, std::strlen(row.expected)) == 0);
  }
  return false;
}

}  // namespace lumo::plugin
