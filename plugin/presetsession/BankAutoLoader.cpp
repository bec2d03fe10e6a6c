#include "plugin/presetsession/BankAutoLoader.h"

#include "plugin/presetsession/ImportedBankFiles.h"
#include "plugin/presetsession/PresetSession.h"
#include "plugin/presetsession/ProcessWideState.h"
#include "presets/BankLibrary.h"
#include "presets/CCPFileIO.h"
#include "presets/UserDialogs.h"

BankAutoLoader::BankAutoLoader(lumo::plugin::PresetSession& session, const juce::Array<juce::File>& files,
                               ImportedBankFiles& imported)
    : session_(session), files_(files), imported_(imported) {}

void BankAutoLoader::run() {
  BankLibrary* library = lumo::plugin::processWideState().theBankLibrary;
  if (library == nullptr) return;
  juce::StringArray notImported, notRemembered;
  for (const juce::File& bankFile : files_) {
    // An earlier file of this run may have brought in a bank of this name.
    if (library->findBank(bankFile.getFileNameWithoutExtension().toStdString()) >= 0) continue;
    if (imported_.contains(bankFile)) continue;
    // A file that could not be remembered as imported would come in again
    // at every start: it is not imported, and the user is told why.
    if (!imported_.canRemember()) {
      notImported.add(bankFile.getFileName());
      continue;
    }
    auto file = lumo::presets::CCPFileIO::create(session_.fileSettings());
    if (file->open(bankFile.getFullPathName().toRawUTF8(), "rb") != lumo::presets::fileio::kOk) continue;
    // Construction goes on: a corrupted file is reported without a box to close.
    // A file that came in is remembered; a failing one is tried again at the next start.
    if (session_.importBankFile(file.get(), lumo::presets::WarningDelivery::WithoutWaiting) == 0 &&
        !imported_.add(bankFile))
      notRemembered.add(bankFile.getFileName());
    file->close();
  }
  if (notImported.isEmpty() && notRemembered.isEmpty()) return;
  juce::String told;
  if (!notImported.isEmpty())
    told << "These bank files of the autoload folder were not imported: " << notImported.joinIntoString(", ") << ". ";
  if (!notRemembered.isEmpty())
    told << "These bank files of the autoload folder were imported but cannot be remembered as imported, so they "
            "will come in again at the next start: "
         << notRemembered.joinIntoString(", ") << ". ";
  told << "The list of the files imported already can be written neither in " << imported_.listPlaces()
       << ". Make one of these folders writable, or import the files with the tool bar's import.";
  lumo::presets::warnUser(lumo::presets::WarningDelivery::WithoutWaiting, "Autoload", told);
}
