// Bank files (".lumobank"): a bank, one sub-bank or one preset of the folder
// tree exported as tagged chunks, and such a file imported as a new bank
// folder.

#include <algorithm>
#include <vector>

#include "presets/CCPFileIO.h"
#include "presets/ChunkTags.h"
#include "presets/DiskFull.h"
#include "presets/LibraryFolders.h"
#include "presets/PresetBank.h"
#include "presets/PresetFileSettings.h"
#include "presets/TextReading.h"
#include "presets/UserDialogs.h"

namespace lumo::presets {
namespace {

// Texts from a bank file become name files and preset-file tokens, which
// are read back as runs of the bytes '!' to 'z'. Other bytes would change
// the text on the way back (or end a line), so they become '_', and a text is
// kept to what one token can carry.
std::string tokenSafe(std::string text) {
  if (text.size() > fileio::kTextBufferSize - 1) text.resize(fileio::kTextBufferSize - 1);
  for (char& c : text)
    if (!text::isTokenByte(static_cast<unsigned char>(c))) c = '_';
  return text;
}

// Reads a preset's Parametres as name/value token pairs, passing over the
// header lines ("Nom ...") and comment lines ("#...").
int32_t readParameterPairs(const PresetFileSettings& settings, const std::string& path, PresetRecord& record) {
  auto file = CCPFileIO::create(&settings);
  const int32_t opened = file->openInDataFolder(path.c_str(), "r");
  if (opened != fileio::kOk) return opened;
  FileNameBuffer name{};
  FileNameBuffer value{};
  FileNameBuffer skipped{};
  for (;;) {
    if (file->readToken(name) != fileio::kOk) break;
    if (name[0] == '\0') {
      if (file->isEndOfFile()) break;
      continue;
    }
    if (std::string(name) == "Nom" || name[0] == '#') {
      file->skipLine(static_cast<int32_t>(sizeof skipped), skipped);
      continue;
    }
    if (file->readToken(value) != fileio::kOk || value[0] == '\0') break;  // a name without a value is dropped
    auto parameter = std::make_unique<PresetParameter>();
    parameter->setName(name);
    parameter->setValue(value);
    record.addParameter(std::move(parameter));
  }
  file->close();
  return fileio::kOk;
}

// A new bank folder that could not be written: -1, unless the disk was full,
// which the user is told as such.
int32_t writeFailure(int32_t code) { return code == fileio::kNoSpace ? fileio::kNoSpace : bankfile::kWriteFailed; }

}  // namespace

void showImportCorruptedMessage(WarningDelivery delivery) {
  warnUser(delivery, "Import failed", "Your file seems to be corrupted !");
}

void showExportFailedMessage(const char* entry, ExportStep step, int32_t code, WarningDelivery delivery) {
  const char* reason = code == fileio::kNoSpace               ? kDiskFullReason
                       : code == fileio::kChosenFileIsAFolder ? "the chosen path is a folder, not a file."
                       : code == fileio::kNoSuchFolder        ? "the folder chosen for the file does not exist."
                       : step == ExportStep::OpenFile         ? "the chosen file cannot be written (its folder is "
                                                                "write-protected, or the file is read-only)."
                       : step == ExportStep::ReadLibrary      ? "one of its files in the library could not be read."
                                                              : "the disk refused to store the file.";
  warnUser(delivery, "Export failed", juce::String("The ") + entry + " could not be exported: " + reason);
}

// ---- export ----

int32_t PresetBank::loadForExport(int32_t kind, const std::string& bankPath, int32_t subBank, int32_t preset) {
  const bool wholeBank = kind == static_cast<int32_t>(bankfile::ExportKind::Bank);
  const bool onePreset = kind == static_cast<int32_t>(bankfile::ExportKind::Preset);
  const int32_t firstSub = wholeBank ? 0 : subBank;
  const int32_t endSub = wholeBank ? countSubBankFolders(*settings_, bankPath) : subBank + 1;
  if (!wholeBank && subBank < 0) return bankfile::kMissingEntry;

  for (int32_t s = firstSub; s < endSub; ++s) {
    const std::string subPath = subBankFolderPath(*settings_, bankPath, s);
    auto loaded = std::make_unique<PresetSubBank>(settings_);
    std::string subName;
    const int32_t named = readNameFile(*settings_, childPath(*settings_, subPath, names::kSubBankNameFile), subName);
    if (named != 0) return named;
    loaded->setName(subName);

    const int32_t firstPreset = onePreset ? preset : 0;
    const int32_t endPreset = onePreset ? preset + 1 : countPresetFolders(*settings_, bankPath, s);
    if (onePreset && preset < 0) return bankfile::kMissingEntry;
    for (int32_t i = firstPreset; i < endPreset; ++i) {
      const std::string presetPath = presetFolderPath(*settings_, bankPath, s, i);
      auto record = std::make_unique<PresetRecord>();
      std::string presetName;
      const int32_t presetNamed =
          readNameFile(*settings_, childPath(*settings_, presetPath, names::kPresetNameFile), presetName);
      if (presetNamed != 0) return presetNamed;
      record->setName(presetName.c_str());
      const int32_t read =
          readParameterPairs(*settings_, childPath(*settings_, presetPath, names::kParameterFile), *record);
      if (read != 0) return read;
      loaded->addPreset(std::move(record), bankPath, s, false);
    }
    addSubBank(std::move(loaded), bankPath, false);
  }
  return 0;
}

int32_t PresetBank::exportToFile(CCPFileIO* file, int32_t kind, const std::string& folderName, int32_t bank,
                                 int32_t subBank, int32_t preset) {
  if (kind < 0 || kind > 2) return 0;
  const std::string bankPath = childPath(*settings_, folderName, "P" + std::to_string(bank));
  const int32_t attached = chunkStream_.attach(file);
  if (attached != chunk::kOk) return attached;

  std::string bankName;
  const int32_t named = readNameFile(*settings_, childPath(*settings_, bankPath, names::kBankNameFile), bankName);
  if (named != 0) return named;
  setName(bankName);
  const int32_t loaded = loadForExport(kind, bankPath, subBank, preset);
  if (loaded != 0) return loaded;

  // The first write failure ends the export and is reported.
  int32_t failure = 0;
  auto put = [&](const std::string& tag, const std::string& payload) {
    if (failure != 0) return;
    chunkStream_.setTag(tag.c_str());
    failure = chunkStream_.setPayload(payload.data(), payload.size());
    if (failure == 0) failure = chunkStream_.writeChunk();
  };
  put(settings_->fileTag(), std::string(stamp_.data(), stamp_.size()));
  put(tags::kBank, name());
  put(tags::kSubBankCount, chunkCountText(subBankCount()));
  for (int32_t s = 0; s < subBankCount(); ++s) {
    const PresetSubBank* sub = subBankAt(s);
    if (sub == nullptr) return bankfile::kMissingEntry;
    put(tags::kSubBank, sub->name());
    put(tags::kPresetCount, chunkCountText(sub->presetCount()));
    for (int32_t i = 0; i < sub->presetCount(); ++i) {
      const PresetRecord* record = sub->presetAt(i);
      if (record == nullptr) return bankfile::kMissingEntry;
      put(tags::kPreset, record->name());
      put(tags::kParameterCount, chunkCountText(record->parameterCount()));
      for (int32_t k = 0; k < record->parameterCount(); ++k) {
        put(tags::kParameterName, record->parameterAt(k)->name());
        put(tags::kParameterValue, record->parameterAt(k)->value());
      }
      chunkStream_.flush();
    }
  }
  return failure;
}

// ---- import ----

int32_t PresetBank::readBankFile(CCPFileIO* file, WarningDelivery warnings) {
  const int32_t attached = chunkStream_.attach(file);
  if (attached != chunk::kOk) return attached;
  const int32_t result = readBankFileContents(warnings);
  // A bank that was not read whole is never handed on half-filled.
  if (result != 0) clearSubBankList();
  return result;
}

int32_t PresetBank::readBankFileContents(WarningDelivery warnings) {
  // The first chunk carries the stamp; its tag is not checked.
  int32_t code = chunkStream_.readChunk(settings_->fileTag().c_str());
  if (code != 0) return code;
  const std::string stampText = chunkStream_.payloadText();
  for (std::size_t k = 0; k < stamp_.size() && k < stampText.size(); ++k) stamp_[k] = stampText[k];

  code = chunkStream_.readChunk(tags::kBank);
  if (code != 0) return code;
  if (!chunkStream_.tagMatched()) {
    showImportCorruptedMessage(warnings);
    return bankfile::kCorrupted;
  }
  setName(tokenSafe(chunkStream_.payloadText()));

  // Counts start at 0, so a payload without digits is an impossible count.
  auto readCount = [&](const char* tag, int32_t& count) {
    count = 0;
    const int32_t read = chunkStream_.readChunk(tag);
    if (read != 0) return read;
    chunkStream_.payloadInt(&count);
    return 0;
  };
  auto readText = [&](const char* tag, std::string& text) {
    const int32_t read = chunkStream_.readChunk(tag);
    if (read == 0) text = tokenSafe(chunkStream_.payloadText());
    return read;
  };

  int32_t subBanks = 0;
  if ((code = readCount(tags::kSubBankCount, subBanks)) != 0) return code;
  if (subBanks <= 0) return bankfile::kImpossibleCount;
  for (int32_t s = 0; s < subBanks; ++s) {
    auto sub = std::make_unique<PresetSubBank>(settings_);
    std::string text;
    if ((code = readText(tags::kSubBank, text)) != 0) return code;
    sub->setName(text);
    int32_t presets = 0;
    if ((code = readCount(tags::kPresetCount, presets)) != 0) return code;
    if (presets <= 0) return bankfile::kImpossibleCount;
    for (int32_t i = 0; i < presets; ++i) {
      auto record = std::make_unique<PresetRecord>();
      if ((code = readText(tags::kPreset, text)) != 0) return code;
      record->setName(text.c_str());
      int32_t parameters = 0;
      if ((code = readCount(tags::kParameterCount, parameters)) != 0) return code;
      if (parameters < 0) return bankfile::kImpossibleCount;
      for (int32_t k = 0; k < parameters; ++k) {
        auto parameter = std::make_unique<PresetParameter>();
        if ((code = readText(tags::kParameterName, text)) != 0) return code;
        parameter->setName(text.c_str());
        if ((code = readText(tags::kParameterValue, text)) != 0) return code;
        parameter->setValue(text.c_str());
        record->addParameter(std::move(parameter));
      }
      sub->addPreset(std::move(record), std::string(), s, false);
    }
    addSubBank(std::move(sub), std::string(), false);
  }
  return 0;
}

// 0, or the code of the first step that failed (a full disk tells apart).
int32_t PresetBank::writeBankFolderContents(const std::string& bankPath, const FileContent& content) {
  int32_t code = writeNameFile(*settings_, childPath(*settings_, bankPath, names::kBankNameFile), name(),
                               NameFileForm::Plain);
  if (code != 0) return code;
  auto file = CCPFileIO::create(settings_);
  for (int32_t s = 0; s < subBankCount(); ++s) {
    const PresetSubBank* sub = subBankAt(s);
    if ((code = writeSubBankFolder(sub->name(), bankPath, s)) != 0) return code;
    for (int32_t i = 0; i < sub->presetCount(); ++i) {
      const PresetRecord* record = sub->presetAt(i);
      const std::string presetPath = presetFolderPath(*settings_, bankPath, s, i);
      if ((code = createFolder(*settings_, subBankFolderPath(*settings_, bankPath, s), "I" + std::to_string(i))) != 0 ||
          (code = writeNameFile(*settings_, childPath(*settings_, presetPath, names::kPresetNameFile), record->name(),
                                NameFileForm::Plain)) != 0)
        return code;
      const std::string parametersPath = childPath(*settings_, presetPath, names::kParameterFile);
      if (content) {
        if ((code = writeFile(*settings_, parametersPath, content)) != 0) return code;
        continue;
      }
      if ((code = file->openInDataFolder(parametersPath.c_str(), "w")) != fileio::kOk) return code;
      int32_t written = fileio::kOk;
      for (int32_t k = 0; k < record->parameterCount() && written == fileio::kOk; ++k) {
        const PresetParameter* parameter = record->parameterAt(k);
        const std::string line = parameter->name() + " " + parameter->value() + "\n";
        written = file->write(line.data(), 1, static_cast<int32_t>(line.size()));
      }
      const int32_t closed = file->close();
      if (written != fileio::kOk) return written;
      if (closed != fileio::kOk) return closed;
    }
  }
  return 0;
}

int32_t PresetBank::writeAsNewBankFolder(int32_t bank, const FileContent& content) {
  const std::string save = settings_->saveFolder();
  const std::string finalName = "P" + std::to_string(bank);
  const std::string stagingName = names::kImportingPrefix + finalName;
  const std::string stagingPath = childPath(*settings_, save, stagingName);

  // A staging folder left by an interrupted import is ours to remove; if it
  // cannot go, creating it below fails and so does the import.
  (void)deleteFolder(*settings_, stagingPath);
  if (const int32_t created = createFolder(*settings_, save, stagingName); created != 0) return writeFailure(created);
  // After a failure the staging folder is removed as far as it can be; what
  // stays is no bank (its name starts with a dot) and goes with the next import.
  if (const int32_t written = writeBankFolderContents(stagingPath, content); written != 0) {
    (void)deleteFolder(*settings_, stagingPath);
    return writeFailure(written);
  }
  // The rename refuses a target that holds anything, so no bank folder is
  // ever replaced by an import; a file in the way is not replaced either.
  const std::vector<std::string> files = listChildNames(*settings_, save, ChildKind::Files);
  auto file = CCPFileIO::create(settings_);
  const int32_t moved = std::find(files.begin(), files.end(), finalName) != files.end()
                            ? bankfile::kWriteFailed
                            : file->rename(save.c_str(), stagingName.c_str(), finalName.c_str());
  if (moved != fileio::kOk) {
    (void)deleteFolder(*settings_, stagingPath);
    return writeFailure(moved);
  }
  index = bank;
  isUser = true;
  return 0;
}

}  // namespace lumo::presets
