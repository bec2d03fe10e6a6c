// The product build: only the maker's own plug-in with the product code (or 0).
#include "torvalin/src/resources/ProductConstants.h"

bool Corvane::AcceptsAnyHostedPlugin() { return false; }
