/*
 * Writes the library's name lists into one chunk file and reads them back, refusing anything that
 * differs from what the writer produces. writeSnapshot passes every chunk through SnapshotWriter,
 * which folds each chunk into a running checksum, writes it, and stops writing after the first
 * failure; the checksum chunk closes the file. SnapshotReader reads the same order and checks each
 * tag, count form and name, folding every chunk into its own sum. Only at the end does it compare
 * that sum with the stored one and check that nothing follows. readSnapshot leaves the list empty
 * whenever the read does not return 0.
 */
#include "presets/LibrarySnapshot.h"

#include <algorithm>
#include <string>

#include "presets/BankChunkIO.h"
#include "presets/CCPFileIO.h"
#include "presets/ChunkTags.h"
#include "presets/LibraryFolders.h"
#include "presets/PresetFileSettings.h"
#include "presets/PresetRecord.h"
#include "presets/PresetSubBank.h"
#include "presets/TextReading.h"

namespace lumo::presets {
namespace {

constexpr const char* kUserType = "USER";
constexpr const char* kChecksumTag = "CSUM";

// FNV-1a over the chunks' bytes as they lie in the file: tag, big-endian
// length, payload.
class ChunkChecksum {
 public:
  void add(const char* tag, const std::string& payload) {
    // The tag bytes go in first, then the size as two bytes, high then low. Size bits above the
    // low 16 never reach the hash.
    for (std::size_t k = 0; k < chunk::kTagSize; ++k) add(static_cast<unsigned char>(tag[k]));
    add(static_cast<unsigned char>(payload.size() >> 8));
    add(static_cast<unsigned char>(payload.size() & 0xFF));
    for (const char c : payload) add(static_cast<unsigned char>(c));
  }
  std::string text() const {
    static const char kDigits[] = "0123456789abcdef";
    std::string digits(16, '0');
    // Digit k takes the nibble 15-k places up from the bottom, so digit 0 holds the top nibble. A
    // hash of 0x1f gives fourteen '0's followed by "1f".
    for (int k = 15; k >= 0; --k) digits[static_cast<std::size_t>(k)] = kDigits[(hash_ >> (4 * (15 - k))) & 0xF];
    return digits;
  }

 private:
  void add(unsigned char byte) {
    // Xor first, then multiply by the 64-bit FNV prime: this order is what makes the sum FNV-1a
    // rather than FNV-1.
    hash_ ^= byte;
    hash_ *= 0x100000001b3ULL;
  }
  uint64_t hash_ = 0xcbf29ce484222325ULL;
};

class SnapshotWriter {
 public:
  // A failed attach is kept as the result, so every later write is skipped.
  explicit SnapshotWriter(CCPFileIO& file) { failure_ = stream_.attach(&file); }

  void put(const char* tag, const std::string& payload) {
    // The sum keeps growing after a failure, but result() already reports that failure, so the
    // file is not trusted anyway.
    checksum_.add(tag, payload);
    write(tag, payload);
  }
  // The checksum chunk is written without being added to the sum, so the sum covers exactly the
  // chunks before it.
  void putChecksum() { write(kChecksumTag, checksum_.text()); }
  int32_t result() const { return failure_; }

 private:
  void write(const char* tag, const std::string& payload) {
    // Only the first failing code is kept; later chunks are dropped silently.
    if (failure_ != 0) return;
    stream_.setTag(tag);
    failure_ = stream_.setPayload(payload.data(), payload.size());
    if (failure_ == 0) failure_ = stream_.writeChunk();
  }

  BankChunkIO stream_;
  ChunkChecksum checksum_;
  int32_t failure_ = 0;
};

// A name read back from the snapshot must be one a name file can hold: a
// run of token bytes (the walk reads names as tokens). Anything else means
// the file was damaged.
bool isNameText(const std::string& text) {
  // An empty name passes, because all_of holds on an empty range.
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return text::isTokenByte(static_cast<unsigned char>(c)); });
}

class SnapshotReader {
 public:
  SnapshotReader(CCPFileIO& file, const PresetFileSettings& settings) : file_(file), settings_(settings) {
    failure_ = stream_.attach(&file);
  }

  int32_t read(LibraryStamp& stamp, BankList& banks) {
    if (failure_ != 0) return failure_;
    // The file tag comes from the settings and must be the first chunk.
    int32_t code = next(settings_.fileTag().c_str());
    if (code != 0) return code;
    const std::string stampText = stream_.payloadText();
    // A shorter payload fills only the front of `stamp` and leaves the rest as the caller had it.
    // A longer one is cut to four bytes.
    std::copy_n(stampText.begin(), std::min(stampText.size(), stamp.size()), stamp.begin());

    int32_t bankCount = 0;
    if ((code = count(tags::kBankCount, bankCount)) != 0) return code;
    for (int32_t b = 0; b < bankCount; ++b) {
      auto bank = std::make_unique<PresetBank>(&settings_);
      if ((code = readBank(*bank)) != 0) return code;
      // Entries are numbered by their position in the file.
      bank->index = b;
      banks.push_back(std::move(bank));
    }
    // The sum is checked only after every list has been built. On a mismatch readSnapshot throws
    // those lists away.
    return checksumHolds() ? 0 : snapshot::kUnchecked;
  }

 private:
  int32_t next(const char* tag) {
    const int32_t code = stream_.readChunk(tag);
    if (code != 0) return code;
    // The read can succeed on a chunk whose tag is not the expected one. That counts as damage.
    if (!stream_.tagMatched()) return snapshot::kDamaged;
    // Once the tag has matched, the expected tag is the same as the one read, so the sum sees the
    // file's bytes.
    checksum_.add(tag, stream_.payloadText());
    return 0;
  }
  // The last chunk names the checksum of all before it, and the file ends there.
  bool checksumHolds() {
    if (stream_.readChunk(kChecksumTag) != 0 || !stream_.tagMatched()) return false;
    if (stream_.payloadText() != checksum_.text()) return false;
    char beyond = 0;
    // If one more byte reads successfully, data follows the checksum and the file is refused. A
    // result of 0 or less is taken as the end of the file.
    return file_.read(&beyond, 1, 1) <= 0;
  }
  // A count reads back only in the form it is written in: a damaged digit
  // ("60" read as "6 ") must not make a shorter list.
  int32_t count(const char* tag, int32_t& out) {
    out = 0;
    const int32_t code = next(tag);
    if (code != 0) return code;
    stream_.payloadInt(&out);
    // A payload that does not parse leaves `out` at 0, so it is reported as an impossible count
    // rather than as an empty list.
    if (out <= 0) return snapshot::kImpossibleCount;
    // The count must round-trip. "6 " parses as 6, but chunkCountText(6) is written with at least
    // two digits, so it cannot equal "6 ".
    return stream_.payloadText() == chunkCountText(out) ? 0 : snapshot::kDamaged;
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
    // Any type text other than the factory mark, including damaged text, reads as a user bank.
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

  CCPFileIO& file_;
  const PresetFileSettings& settings_;
  BankChunkIO stream_;
  ChunkChecksum checksum_;
  int32_t failure_ = 0;
};

}  // namespace

int32_t writeSnapshot(CCPFileIO& file, const PresetFileSettings& settings, const LibraryStamp& stamp,
                      const BankList& banks) {
  SnapshotWriter writer(file);
  writer.put(settings.fileTag().c_str(), std::string(stamp.data(), stamp.size()));
  // Every count is taken from the lists themselves, so the counts and the chunks that follow
  // always agree.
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
  writer.putChecksum();
  return writer.result();
}

int32_t readSnapshot(CCPFileIO& file, const PresetFileSettings& settings, LibraryStamp& stamp, BankList& banks) {
  // Clearing first keeps the caller's old entries from mixing with the entries read.
  banks.clear();
  const int32_t result = SnapshotReader(file, settings).read(stamp, banks);
  // Partly built lists are dropped, so a failure never hands on part of a library.
  if (result != 0) banks.clear();
  return result;
}

}  // namespace lumo::presets
