#include "presets/LibrarySnapshot.h"

#include <algorithm>
#include <string>

#include "presets/BankChunkIO.h"
#include "presets/ChunkTags.h"
#include "presets/LibraryFolders.h"
#include "presets/PresetFileSettings.h"
#include "presets/PresetRecord.h"
#include "presets/PresetSubBank.h"
#include "presets/TextReading.h"

namespace lumo::presets {
namespace {

constexpr const char* kUserType = "USER";

class SnapshotWriter {
 public:
  explicit SnapshotWriter(CCPFileIO& file) { failure_ = stream_.attach(&file); }

  void put(const char* tag, const std::string& payload) {
    if (failure_ != 0) return;
    stream_.setTag(tag);
    failure_ = stream_.setPayload(payload.data(), payload.size());
    if (failure_ == 0) failure_ = stream_.writeChunk();
  }
  int32_t result() const { return failure_; }

 private:
  BankChunkIO stream_;
  int32_t failure_ = 0;
};

// A name read back from the snapshot must be one a name file can hold: a
// run of token bytes (the walk reads names as tokens). Anything else means
// the file was damaged.
bool isNameText(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return text::isTokenByte(static_cast<unsigned char>(c)); });
}

class SnapshotReader {
 public:
  SnapshotReader(CCPFileIO& file, const PresetFileSettings& settings) : settings_(settings) {
    failure_ = stream_.attach(&file);
  }

  int32_t read(LibraryStamp& stamp, BankList& banks) {
    if (failure_ != 0) return failure_;
    int32_t code = next(settings_.fileTag().c_str());
    if (code != 0) return code;
    const std::string stampText = stream_.payloadText();
    std::copy_n(stampText.begin(), std::min(stampText.size(), stamp.size()), stamp.begin());

    int32_t bankCount = 0;
    if ((code = count(tags::kBankCount, bankCount)) != 0) return code;
    for (int32_t b = 0; b < bankCount; ++b) {
      auto bank = std::make_unique<PresetBank>(&settings_);
      if ((code = readBank(*bank)) != 0) return code;
      bank->index = b;
      banks.push_back(std::move(bank));
    }
    return 0;
  }

 private:
  int32_t next(const char* tag) {
    const int32_t code = stream_.readChunk(tag);
    if (code != 0) return code;
    return stream_.tagMatched() ? 0 : snapshot::kDamaged;
  }
  int32_t count(const char* tag, int32_t& out) {
    out = 0;
    const int32_t code = next(tag);
    if (code != 0) return code;
    stream_.payloadInt(&out);
    return out > 0 ? 0 : snapshot::kImpossibleCount;
  }
  int32_t name(const char* tag, std::string& out) {
    const int32_t code = next(tag);
    if (code != 0) return code;
    out = stream_.payloadText();
    return isNameText(out) ? 0 : snapshot::kDamaged;
  }

  int32_t readBank(PresetBank& bank) {
    std::string text;
    int32_t code = name(tags::kBank, text);
    if (code != 0) return code;
    bank.setName(text);
    if ((code = next(tags::kBankType)) != 0) return code;
    bank.isUser = stream_.payloadText() != names::kFactoryMark;
    int32_t subBanks = 0;
    if ((code = count(tags::kSubBankCount, subBanks)) != 0) return code;
    for (int32_t s = 0; s < subBanks; ++s) {
      auto subBank = std::make_unique<PresetSubBank>(&settings_);
      if ((code = name(tags::kSubBank, text)) != 0) return code;
      subBank->setName(text);
      int32_t presets = 0;
      if ((code = count(tags::kPresetCount, presets)) != 0) return code;
      for (int32_t i = 0; i < presets; ++i) {
        if ((code = name(tags::kPreset, text)) != 0) return code;
        auto record = std::make_unique<PresetRecord>();
        record->setName(text.c_str());
        subBank->addPreset(std::move(record), std::string(), s, false);
      }
      bank.addSubBank(std::move(subBank), std::string(), false);
    }
    return 0;
  }

  const PresetFileSettings& settings_;
  BankChunkIO stream_;
  int32_t failure_ = 0;
};

}  // namespace

int32_t writeSnapshot(CCPFileIO& file, const PresetFileSettings& settings, const LibraryStamp& stamp,
                      const BankList& banks) {
  SnapshotWriter writer(file);
  writer.put(settings.fileTag().c_str(), std::string(stamp.data(), stamp.size()));
  writer.put(tags::kBankCount, chunkCountText(static_cast<int32_t>(banks.size())));
  for (const auto& bank : banks) {
    writer.put(tags::kBank, bank->name());
    writer.put(tags::kBankType, bank->isUser ? kUserType : names::kFactoryMark);
    writer.put(tags::kSubBankCount, chunkCountText(bank->subBankCount()));
    for (int32_t s = 0; s < bank->subBankCount(); ++s) {
      const PresetSubBank* subBank = bank->subBankAt(s);
      writer.put(tags::kSubBank, subBank->name());
      writer.put(tags::kPresetCount, chunkCountText(subBank->presetCount()));
      for (int32_t i = 0; i < subBank->presetCount(); ++i) writer.put(tags::kPreset, subBank->presetAt(i)->name());
    }
  }
  return writer.result();
}

int32_t readSnapshot(CCPFileIO& file, const PresetFileSettings& settings, LibraryStamp& stamp, BankList& banks) {
  banks.clear();
  const int32_t result = SnapshotReader(file, settings).read(stamp, banks);
  if (result != 0) banks.clear();
  return result;
}

}  // namespace lumo::presets
