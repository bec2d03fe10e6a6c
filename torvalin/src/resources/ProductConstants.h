#pragma once
// The build-time constants that tie one wrapper build to one hosted product.
// The hosted plug-in is found by the product name, accepted by its vendor
// text and by its unique identifier (0 or the product code).

#include <cstdint>

namespace Corvane {

// Reverse-domain identifier of the effect the wrapper describes.
extern const char* const kBundleIdentifier;
// "vst": a VST 2.4 plug-in, file extension "so"; "vst3": a VST 3 module.
// Defined by the module's build (PluginKindVst.cpp in the product; tests
// also build wrappers of kind "vst3").
extern const char* const kPluginKind;
// The source revision the wrapper was built from (seven hexadecimal digits).
extern const char* const kSourceRevision;
extern const char* const kProductName;     // "Lumo V2"
extern const char* const kWrapperVersion;  // "1.1.0"
extern const char* const kMakerName;       // "Corvane"
// The wrapper's own identity towards the hosted plug-in.
extern const char* const kHostVendorString;  // answered to audioMasterGetVendorString

// Product code 'LUJ' (a zero byte, then three letters): the product and
// plug-in identifiers of the description, the identifier of the wrapper's own
// state chunk, and the only non-zero unique identifier accepted from the
// hosted plug-in. It is the instrument's own VST unique identifier.
extern const std::uint32_t kProductCode;
// Manufacturer code 'Corv'.
extern const std::uint32_t kManufacturerCode;

// Whether this build accepts a hosted plug-in of any vendor and identifier
// (a build made for tests with third-party plug-ins; false in the product).
bool AcceptsAnyHostedPlugin();

}  // namespace Corvane
