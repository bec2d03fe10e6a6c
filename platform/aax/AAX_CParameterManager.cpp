/*
 * Owns parameters in insertion order and finds them by identifier with a linear strcmp scan. The
 * dispatcher keeps parameter-to-field pairs; Dispatch looks the parameter up in the manager and
 * posts its rounded real value through the controller.
 */
#include "platform/aax/AAX_CParameterManager.h"

#include "platform/aax/AAX_IController.h"

#include <cstring>

bool AAX_CParameterManager::AddParameter(AAX_IParameter* inParameter) {
  // Ownership is taken before the checks, so a rejected duplicate is deleted on return.
  std::unique_ptr<AAX_IParameter> owned(inParameter);
  if (!owned || GetParameterByID(owned->Identifier().c_str()) != nullptr) return false;
  mParameters.push_back(std::move(owned));
  return true;
}

AAX_IParameter* AAX_CParameterManager::GetParameter(std::int32_t inIndex) const {
  if (inIndex < 0 || inIndex >= NumParameters()) return nullptr;
  return mParameters[static_cast<std::size_t>(inIndex)].get();
}

AAX_IParameter* AAX_CParameterManager::GetParameterByID(AAX_CParamID inID) const {
  if (inID == nullptr) return nullptr;
  for (const auto& parameter : mParameters)
    if (std::strcmp(parameter->Identifier().c_str(), inID) == 0) return parameter.get();
  return nullptr;
}

void AAX_CPacketDispatcher::Initialize(AAX_IController* inController, AAX_CParameterManager* inParameters) {
  mController = inController;
  mParameters = inParameters;
}

AAX_Result AAX_CPacketDispatcher::RegisterPacket(AAX_CParamID inID, AAX_CFieldIndex inField) {
  if (inID == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  // The identifier is copied; registering the same one twice is not refused.
  mPackets.push_back({inID, inField});
  return AAX_SUCCESS;
}

AAX_Result AAX_CPacketDispatcher::Dispatch(AAX_CParamID inID) {
  // Before Initialize, or after the controller is cleared, nothing is posted.
  if (inID == nullptr || mController == nullptr || mParameters == nullptr) return AAX_SUCCESS;
  for (const Packet& packet : mPackets) {
    if (std::strcmp(packet.id.c_str(), inID) != 0) continue;
    const AAX_IParameter* parameter = mParameters->GetParameterByID(inID);
    if (parameter == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
    const std::int32_t value = parameter->GetValueAsInt32();
    // Only the first registration for an identifier is posted, and its result answers the call.
    return mController->PostPacket(packet.field, &value, sizeof value);
  }
  return AAX_SUCCESS;
}
