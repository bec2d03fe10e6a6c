#pragma once
// The plug-in object's base that answers the sound map: everything the map
// asks of the library and the parameter table (SoundMapSupportBase). The
// plug-in adds what touches its own sound, editor and process lock.

#include "soundmap/SoundMapSupportBase.h"

class SoundMapSupportImpl : public SoundMapSupportBase {};
