#pragma once
// Small process services the instrument takes from the operating system:
// sleeping, a millisecond clock and the path of the loaded module.

#include <cstdint>
#include <string>

namespace lumo::platform {

void sleepMilliseconds(int milliseconds);

// Milliseconds of a steady clock; used to seed random sources.
uint32_t processClockMilliseconds();

// Absolute path of the shared object (or executable) that contains this code;
// empty when the loader cannot tell.
std::string modulePath();

}  // namespace lumo::platform
