// The exported entry layer of a module of this format. Compiled into each
// module (not into a library), next to the module's GetEffectDescriptions.

#include "platform/aax/AAX_Entry.h"

#include "platform/aax/AAX_CEffectParameters.h"

// Gives the entry points default visibility under GCC or Clang, so the host finds them even when
// other symbols are hidden.
#define LUMO_AAX_EXPORT __attribute__((visibility("default")))

extern "C" {
LUMO_AAX_EXPORT AAX_Result ACFStartup(void* inHost);
LUMO_AAX_EXPORT AAX_Result ACFShutdown(void* inHost);
LUMO_AAX_EXPORT AAX_Result ACFGetSDKVersion(std::uint64_t* outVersion);
LUMO_AAX_EXPORT AAX_Result ACFRegisterPlugin(void* inHost, AAX_ICollection* inCollection);
LUMO_AAX_EXPORT AAX_Result ACFRegisterComponent(void* inHost, std::uint32_t inIndex, AAX_ICollection* inCollection);
LUMO_AAX_EXPORT AAX_Result ACFGetClassFactory(void* inHost, std::int32_t inProcID, AAX_CProcPtr* outProc);
LUMO_AAX_EXPORT AAX_Result ACFCanUnloadNow(void* inHost);
}

// Startup and shutdown keep no module state, so both just succeed.
AAX_Result ACFStartup(void*) { return AAX_SUCCESS; }

AAX_Result ACFShutdown(void*) { return AAX_SUCCESS; }

AAX_Result ACFGetSDKVersion(std::uint64_t* outVersion) {
  if (outVersion == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  *outVersion = kAAX_InterfaceVersion;
  return AAX_SUCCESS;
}

AAX_Result ACFRegisterPlugin(void*, AAX_ICollection* inCollection) {
  if (inCollection == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  try {
    // The module's own function decides the result; any exception it throws becomes
    // AAX_ERROR_NULL_OBJECT.
    return GetEffectDescriptions(inCollection);
  } catch (...) {
    // Nothing may unwind into the host.
    return AAX_ERROR_NULL_OBJECT;
  }
}

// Every effect comes from ACFRegisterPlugin, so each component index is refused.
AAX_Result ACFRegisterComponent(void*, std::uint32_t, AAX_ICollection*) { return AAX_ERROR_INVALID_ARGUMENT; }

AAX_Result ACFGetClassFactory(void*, std::int32_t, AAX_CProcPtr* outProc) {
  // Clears the out pointer so a host that ignores the error sees null.
  if (outProc != nullptr) *outProc = nullptr;
  return AAX_ERROR_UNIMPLEMENTED;
}

// Busy while any counted effect-parameters object lives; unloading is allowed only at zero.
AAX_Result ACFCanUnloadNow(void*) { return AAX_LiveObjectCount().load() == 0 ? AAX_SUCCESS : AAX_ERROR_BUSY; }
