#pragma once
// The seven functions a module of this format exports, and the one function
// the module's own code provides to the entry layer (GetEffectDescriptions).
//
// The protocol, as a host follows it:
//   ACFGetSDKVersion   the interface version the module was built with
//   ACFStartup         once after loading
//   ACFRegisterPlugin  the module describes its effects into the host's collection
//   ACFRegisterComponent, ACFGetClassFactory
//                      further components and factories: this entry layer has
//                      none, everything is in the description
//   ACFCanUnloadNow    AAX_SUCCESS once no effect-parameters or editor object lives
//   ACFShutdown        once before unloading
// inHost is the host's own context pointer; the entry layer does not read it.

#include "platform/aax/AAX.h"
#include "platform/aax/AAX_IDescriptors.h"

// The interface version of this header: major in the upper 32 bits.
constexpr std::uint64_t kAAX_InterfaceVersion = 0x0000000100000000ull;

// Provided by the module: fills the collection with its effects.
AAX_Result GetEffectDescriptions(AAX_ICollection* inCollection);

extern "C" {
using ACFStartupProc = AAX_Result (*)(void* inHost);
using ACFShutdownProc = AAX_Result (*)(void* inHost);
using ACFGetSDKVersionProc = AAX_Result (*)(std::uint64_t* outVersion);
using ACFRegisterPluginProc = AAX_Result (*)(void* inHost, AAX_ICollection* inCollection);
using ACFRegisterComponentProc = AAX_Result (*)(void* inHost, std::uint32_t inIndex, AAX_ICollection* inCollection);
using ACFGetClassFactoryProc = AAX_Result (*)(void* inHost, std::int32_t inProcID, AAX_CProcPtr* outProc);
using ACFCanUnloadNowProc = AAX_Result (*)(void* inHost);
}
