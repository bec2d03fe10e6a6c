/*
 * Hands a destroyed receptor's remaining registrations back to their GUI interfaces.
 */
#include "widgets/AParameterReceptor.h"

#include "widgets/GuiInterface.h"

AParameterReceptor::~AParameterReceptor() {
  while (!registrations_.empty()) {
    const auto [gui, id] = registrations_.back();
    gui->unregisterReceptor(id, this);
  }
}
