#pragma once
// What only tests do to the plug-in's collaborators: make the next editor
// fail to build, read the control-map repository's references, give the
// preset session library counts without a library. The product never does.

#include "plugin/EditorServices.h"
#include "plugin/controlmaps/ControlMapRepository.h"
#include "plugin/presetsession/PresetSession.h"

struct lumo::plugin::TestAccess {
  static void failNextEditorCreation() { EditorServices::failNextCreation_ = true; }
  static int controlMapRepositoryReferences() { return ControlMapRepository::referenceCount(); }
  static void setPresetCounts(PresetSession& session, int banks, int subBanks, int presets) {
    session.setPresetCounts(banks, subBanks, presets);
  }
};
