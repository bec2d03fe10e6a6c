#include "plugin/presetsession/BankAutoLoader.h"

#include "plugin/presetsession/ImportedBankFiles.h"
#include "plugin/presetsession/PresetSession.h"
#include "plugin/presetsession/ProcessWideState.h"
#include "presets/BankLibrary.h"
#include "presets/CCPFileIO.h"

BankAutoLoader::BankAutoLoader(lumo::plugin::PresetSession& session, const juce::Array<juce::File>& files,
                               ImportedBankFiles& imported)
    : session_(session), files_(files), imported_(imported) {}

void BankAutoLoader::run() {
  BankLibrary* library = lumo::plugin::processWideState().theBankLibrary;
  if (library == nullptr) return;
  for (const juce::File& bankFile : files_) {
    // An earlier file of this run may have brought in a bank of this name.
    if (library->findBank(bankFile.getFileNameWithoutExtension().toStdString()) >= 0) continue;
    if (imported_.contains(bankFile)) continue;
    auto file = lumo::presets::CCPFileIO::create(session_.fileSettings());
    if (file->open(bankFile.getFullPathName().toRawUTF8(), "rb") != lumo::presets::fileio::kOk) continue;
    // Construction goes on: a corrupted file is reported without a box to close.
    // A file that came in is remembered; a failing one is tried again at the next start.
    if (session_.importBankFile(file.get(), lumo::presets::WarningDelivery::WithoutWaiting) == 0)
      imported_.add(bankFile);
    file->close();
  }
}
