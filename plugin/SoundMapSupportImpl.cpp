/*
 * Construction resets the inherited process-lock counter to zero; destruction is defaulted.
 */
#include "plugin/SoundMapSupportImpl.h"

SoundMapSupportImpl::SoundMapSupportImpl() { resetProcessLock(); }

SoundMapSupportImpl::~SoundMapSupportImpl() = default;
