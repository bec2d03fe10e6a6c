#pragma once
// Which float fields of an EngineMessage each message type reads, so that a
// message carrying a non-finite value where it matters can be refused whole.

#include <cstdint>

#include "engine/core/EngineMessage.h"

// True when every float field that `type` reads is a finite number.
bool messageFloatsAreFinite(const EngineMessage& message, int32_t type);
