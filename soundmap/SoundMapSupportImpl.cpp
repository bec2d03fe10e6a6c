/*
 * Builds the plug-in's map support with its process lock reset.
 */
#include "soundmap/SoundMapSupportImpl.h"

SoundMapSupportImpl::SoundMapSupportImpl() { resetProcessLock(); }

SoundMapSupportImpl::~SoundMapSupportImpl() = default;
