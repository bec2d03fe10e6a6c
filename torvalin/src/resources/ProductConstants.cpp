/*
 * Defines the product's identity constants declared in the header. The source revision comes from
 * the build's TORVALIN_SOURCE_REVISION macro, or seven zero digits when the build defines none.
 */
#include "torvalin/src/resources/ProductConstants.h"

#include "platform/aax/AAX.h"

#ifndef TORVALIN_SOURCE_REVISION
#define TORVALIN_SOURCE_REVISION "0000000"
#endif

namespace Corvane {

const char* const kBundleIdentifier = "com.corvane.lumov2.torvalin";
const char* const kSourceRevision = TORVALIN_SOURCE_REVISION;
const char* const kProductName = "Lumo V2";
const char* const kWrapperVersion = "1.1.0";
const char* const kMakerName = "Corvane";
const char* const kHostVendorString = "Corvane AAX Wrapper";

const std::uint32_t kProductCode = AAX_FourCC('\0', 'L', 'U', 'J');
const std::uint32_t kManufacturerCode = AAX_FourCC('C', 'o', 'r', 'v');

}  // namespace Corvane
