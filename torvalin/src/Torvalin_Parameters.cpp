// Creation, hosted-plug-in search and checks, parameters and destruction of
// the wrapper's effect-parameters object (state chunks: Torvalin_ParametersChunks.cpp).

#include "torvalin/src/Torvalin_Parameters.h"

#include "platform/aax/AAX_CParameter.h"
#include "torvalin/src/FakeHostFactory.h"
#include "torvalin/src/NothingHosted.h"
#include "torvalin/src/Torvalin_AlgorithmContext.h"
#include "torvalin/src/log/CLog.h"
#include "torvalin/src/resources/PathHelpers.h"
#include "torvalin/src/resources/ProductConstants.h"
#include "torvalin/src/resources/Resources.h"
#include "torvalin/src/vst3/Vst3Module.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The bypass parameter's identifier; it is also registered with the packet dispatcher, and
// UpdateParameterNormalizedValue skips it, so a bypass change never reaches the hosted plug-in.
constexpr const char* kBypassID = "MasterBypassID";
// The number of steps each mirrored parameter is given over its 0 to 1 range.
constexpr std::uint32_t kHostedParameterSteps = 50;
// Size of the name buffer handed to GetParameterInfo together with its size.
constexpr std::size_t kNameSize = 256;

// The parameter index an identifier spells as the wrapper writes it:
// decimal digits without a leading zero, below count.
bool ParseIndex(AAX_CParamID id, std::int32_t count, std::int32_t& index) {
  // At most nine digits keep value well inside a long before the count check. "0" alone passes,
  // while "05" is refused, so each index has one spelling: the one snprintf writes in EffectInit.
  if (id == nullptr || *id == '\0' || std::strlen(id) > 9 || (id[0] == '0' && id[1] != '\0')) return false;
  long value = 0;
  for (const char* c = id; *c != '\0'; ++c) {
    if (!std::isdigit(static_cast<unsigned char>(*c))) return false;
    value = value * 10 + (*c - '0');
  }
  // For example "12" gives 12: it is accepted when count is 13 or more and refused when count is
  // 12.
  if (value >= count) return false;
  index = static_cast<std::int32_t>(value);
  return true;
}

// Takes its argument by value and lowers each byte through unsigned char, so bytes above 127 do
// not reach tolower as negative values; the vendor check uses it to compare without regard to
// case.
std::string Lowercase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// Each call builds a new instance, whose constructor looks for and loads the hosted plug-in.
AAX_IEffectParameters* Torvalin_Parameters::Create() {
  LogError("parameters", "Torvalin_Parameters::Create");
  return new Torvalin_Parameters();
}

Torvalin_Parameters::Torvalin_Parameters() {
  // Registers this instance as a log user before any logging here, so the engine keeps running
  // until the destructor's Release even when other instances go away.
  CLog::AddUser();
  std::string conf;
  // A log.conf found among the resources replaces the configuration that starting the engine read
  // from the data root. LoadConf publishes a whole new configuration rather than merging, and it
  // keeps an output file that is already open.
  if (Corvane::Resources::Instance().FindFile("log.conf", conf)) {
    CSingleton<CLog>::Instance().LoadConf(conf);
    LogInfo("fakehost", "Config file : ", conf);
  }
  // EffectInit later mirrors parameters only when mHost was set here.
  LoadHostedPlugin();
}

void Torvalin_Parameters::LoadHostedPlugin() {
  const std::string kind = Corvane::kPluginKind;
  const std::string extension = PluginFileExtension(kind);
  LogNotice("fakehost", "########################################");
  LogNotice("fakehost", "###########   Bundle Info   ############");
  LogNotice("fakehost", "########################################");
  LogNotice("fakehost", "## Bundle id           : ", Corvane::kBundleIdentifier);
  LogNotice("fakehost", "## AAX Wrapper Version : ", Corvane::kWrapperVersion);
  LogNotice("fakehost", "## VST Plugin          : ", Corvane::kProductName);
  LogNotice("fakehost", "## File extension      : ", extension);
  LogNotice("fakehost", "## AAX Unique ID       : ", Corvane::kProductCode);
  LogNotice("fakehost", "## Git Revision        : ", Corvane::kSourceRevision);
  LogNotice("fakehost", "########################################");

  // An empty path (no folder holds the file) still goes to CreateFakeHost; that case is told apart
  // below, once the acceptance check has failed.
  const std::string path = FindPluginFile(extension);
  mHost = CreateFakeHost(kind, this, path);
  // A null host means no host class exists for the build's plug-in kind. The user is told through
  // ReportNothingHosted, and the instance runs without a plug-in.
  if (mHost == nullptr) {
    LogError("fakehost", "Extension not well defined ", '\n', "[LOG] ## VST_PLUGIN_NAME = ", Corvane::kProductName,
             '\n', "[LOG] ## file_extension = ", extension);
    LogError("fakehost", "Fakehost null.");
    torvalin::ReportNothingHosted("The wrapper was built for plug-ins of kind \"" + kind + "\", which it cannot host.");
    return;
  }
  std::string refused;
  // Init is called only for an accepted plug-in; a refused one is never initialised.
  if (AcceptHostedPlugin(path, refused)) {
    mHost->Init();
    return;
  }
  mHost.reset();  // closes the refused plug-in before its library is released
  // With no path, the reason from AcceptHostedPlugin (an empty vendor) is replaced by one naming
  // the folders searched, the path variable and the ignored entries.
  if (path.empty()) {
    const auto& resources = Corvane::Resources::Instance();
    refused = torvalin::NotFoundReason(std::string(Corvane::kProductName) + "." + extension, resources.PluginFolders(),
                                       Corvane::Resources::PluginPathVariable(), resources.IgnoredPluginEntries());
  }
  torvalin::ReportNothingHosted(refused);
}

std::string Torvalin_Parameters::FindPluginFile(const std::string& extension) {
  // The file name is the product name plus the kind's extension. Folders are tried in order, the
  // first that holds the file wins, and each miss is logged.
  const std::string file = std::string(Corvane::kProductName) + "." + extension;
  auto& resources = Corvane::Resources::Instance();
  // Resources are initialised on first need, when no plug-in folder is known yet.
  if (resources.PluginFolders().empty()) resources.Init();
  // A VST 3 module is a bundle folder holding the binary; a VST 2.4 plug-in one file.
  const bool bundle = extension == "vst3";
  for (const auto& folder : resources.PluginFolders()) {
    const std::string candidate = folder + file;
    // A bundle counts only when Vst3BundleBinary finds a binary inside it; a plain file must be a
    // readable regular file.
    if (bundle ? !torvalin::vst3::Vst3BundleBinary(candidate).empty() : Corvane::IsReadableRegularFile(candidate))
      return candidate;
    LogWarning("fakehost", "VST file not found on ", candidate);
  }
  return {};
}

bool Torvalin_Parameters::AcceptHostedPlugin(const std::string& path, std::string& refused) {
  const std::string vendor = mHost->GetVendor();
  const std::string version = mHost->GetVersion();
  const std::int32_t id = mHost->GetUniqueID();
  LogNotice("fakehost", "###########   Plugins Info   ###########");
  LogNotice("fakehost", "## Vendor   : ", vendor);
  LogNotice("fakehost", "## Version  : ", version);
  LogNotice("fakehost", "## Unique ID: ", id);
  LogNotice("fakehost", "########################################");
  // The empty-vendor message is set early so it survives the maker check below, which replaces
  // refused only for a non-empty vendor.
  if (vendor.empty())
    refused = "\"" + path + "\" could not be loaded as a plug-in, or it names no vendor (the log's \"bundle\" " +
              "lines say more).";
  // Neither a vendor nor an identifier: no plug-in object was made.
  if (Corvane::AcceptsAnyHostedPlugin()) return !vendor.empty() || id != -1;

  const std::string lowered = Lowercase(vendor);
  // Vendors are compared without regard to case, so a vendor written in capitals matches the maker
  // name written in lowercase.
  if (lowered != Lowercase(Corvane::kMakerName)) {
    LogError("fakehost", "WARNING !!! Plugins not enabled, coming from ", lowered);
    if (!vendor.empty())
      refused = "\"" + path + "\" is refused: its vendor is \"" + vendor + "\", not " + Corvane::kMakerName + ".";
    return false;
  }
  // An identifier of 0 passes without comparison. Any other is compared with the product code as
  // unsigned, so -1 is read as 4294967295.
  if (id != 0 && static_cast<std::uint32_t>(id) != Corvane::kProductCode) {
    LogError("fakehost", "WARNING !!! AAX Plugins product ID different of VST unique id ", '\n',
             "[LOG] ## VSTUniqueID = ", id, '\n', "[LOG] ## cWrapper_ProductID = ", Corvane::kProductCode);
    refused = "\"" + path + "\" is refused: its unique identifier " + std::to_string(id) + " is not " +
              Corvane::kProductName + "'s.";
    return false;
  }
  return true;
}

// The bypass parameter is added even without a plug-in. The hosted parameters follow, identified
// by their index in decimal, the form ParseIndex reads back.
AAX_Result Torvalin_Parameters::EffectInit() {
  auto* bypass = new AAX_CParameter<bool>(kBypassID, "Master Bypass", false, AAX_CBinaryTaperDelegate<bool>(),
                                          AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true);
  bypass->SetNumberOfSteps(2);
  bypass->SetType(AAX_eParameterType_Discrete);
  mParameterManager.AddParameter(bypass);
  // Links the bypass parameter to the algorithm context's master-bypass field.
  mPacketDispatcher.RegisterPacket(kBypassID, kTorvalinField_MasterBypass);

  if (mHost == nullptr) return AAX_SUCCESS;
  const std::int32_t count = mHost->GetParameterCount();
  for (std::int32_t i = 0; i < count; ++i) {
    char name[kNameSize] = {};
    float value = 0.0f;
    // A parameter the plug-in gives no info for is skipped, leaving a gap in the identifiers. The
    // others keep their own indices, since id comes from i, not from a running count.
    if (!mHost->GetParameterInfo(i, name, sizeof name, value)) continue;
    char id[32];
    std::snprintf(id, sizeof id, "%d", static_cast<int>(i));
    // Shown with two decimals on a linear 0 to 1 taper, with the plug-in's reported value as the
    // default, and automatable (the final true).
    auto* parameter = new AAX_CParameter<float>(id, name, value, AAX_CLinearTaperDelegate<float>(0.0f, 1.0f),
                                                AAX_CNumberDisplayDelegate<float, 2>(), true);
    parameter->SetNumberOfSteps(kHostedParameterSteps);
    mParameterManager.AddParameter(parameter);
    LogDebug("parameters", "Torvalin_Parameters::EffectInit", " Add Parameter id:", id, " name:", name,
             " value:", value, " uid=", id);
  }
  // Processing is set up only after all parameters exist, and only when a plug-in is hosted.
  mHost->SetupProcessing();
  return AAX_SUCCESS;
}

AAX_Result Torvalin_Parameters::UpdateParameterNormalizedValue(AAX_CParamID inID, double inValue,
                                                               AAX_EUpdateSource inSource) {
  // A change is forwarded only for a known, non-bypass parameter whose identifier parses as an
  // index below the plug-in's count. Whatever the outcome, the base then stores the value.
  std::int32_t index = -1;
  if (mHost != nullptr && inID != nullptr && std::strcmp(inID, kBypassID) != 0 &&
      mParameterManager.GetParameterByID(inID) != nullptr && ParseIndex(inID, mHost->GetParameterCount(), index)) {
    char name[kNameSize] = {};
    float current = 0.0f;
    if (mHost->GetParameterInfo(index, name, sizeof name, current)) {
      // A comparison with a value that is not a number counts as equal.
      const bool differs = !std::isnan(inValue) && !std::isnan(current) && inValue != double(current);
      // For example, 0.5 against a current 0.25 is sent both to the controller and to the
      // processing queue. 0.5 against 0.5, NaN on either side, or a reported -1 sends nothing.
      if (differs && current != -1.0f) {
        LogFromAudio("parameters", kLogDebug, "Torvalin_Parameters::UpdateParameterNormalizedValue", " Update parameter ",
                     name, " from ", current, " to ", inValue);
        mHost->SetControllerParameter(index, inValue);
        mHost->AddInputChangeForProcessing(index, inValue);
      }
    }
  }
  return AAX_CEffectParameters::UpdateParameterNormalizedValue(inID, inValue, inSource);
}

AAX_Result Torvalin_Parameters::ResetFieldData(AAX_CFieldIndex inField, void* outData, std::uint32_t inSize) {
  LogInfo("parameters", "Torvalin_Parameters::ResetFieldData");
  // For the private-data field, the context block receives this object's address so the algorithm
  // can reach the instance; every other field goes to the base.
  if (inField != kTorvalinField_PrivateData) return AAX_CEffectParameters::ResetFieldData(inField, outData, inSize);
  if (outData == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  // The field is zeroed first; one smaller than a pointer is left zeroed and reported as an
  // invalid argument.
  std::memset(outData, 0, inSize);
  if (inSize < sizeof(Torvalin_Parameters*)) return AAX_ERROR_INVALID_ARGUMENT;
  Torvalin_Parameters* self = this;
  std::memcpy(outData, &self, sizeof self);
  return AAX_SUCCESS;
}

// Quit runs before the host object is destroyed. The log is released last, so these traces still
// go out while this instance counts as a user.
Torvalin_Parameters::~Torvalin_Parameters() {
  TORVALIN_TRACE_FUNCTION("parameters", kLogInfo, "Torvalin_Parameters::~Torvalin_Parameters");
  if (mHost != nullptr) {
    mHost->Quit();
    TORVALIN_TRACE_FUNCTION("parameters", kLogInfo, "Torvalin_Parameters::~Torvalin_Parameters", " QUIT OK");
    mHost.reset();
    TORVALIN_TRACE_FUNCTION("parameters", kLogInfo, "Torvalin_Parameters::~Torvalin_Parameters", " DELETE  OK");
    TORVALIN_TRACE_FUNCTION("parameters", kLogInfo, "Torvalin_Parameters::~Torvalin_Parameters", " NULL  OK");
  }
  // Balances the constructor's AddUser; the engine stops only when this was the last user.
  CSingleton<CLog>::Release();
}
