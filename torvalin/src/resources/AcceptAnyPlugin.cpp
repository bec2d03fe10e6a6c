// A build for tests with third-party plug-ins: any vendor and identifier pass.
#include "torvalin/src/resources/ProductConstants.h"

bool Corvane::AcceptsAnyHostedPlugin() { return true; }
