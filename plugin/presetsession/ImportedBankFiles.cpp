#include "plugin/presetsession/ImportedBankFiles.h"

#include <filesystem>
#include <string>

#include "presets/ReplacingFileWriter.h"

namespace {

constexpr const char* kHeader = "# Bank files of this folder imported already: name, size, time of change.";
// Far more than any list of real bank files; a larger file is no list of ours.
constexpr juce::int64 kLargestList = 1 << 20;

}  // namespace

ImportedBankFiles::ImportedBankFiles(const juce::File& folder)
    : list_(folder.getChildFile(kListName)), listBeside_(folder.getSiblingFile(kListBesideName)) {
  read(list_);
  read(listBeside_);
}

void ImportedBankFiles::read(const juce::File& list) {
  // Only a regular file is read: a FIFO in its place would wait for a writer.
  std::error_code error;
  if (!std::filesystem::is_regular_file(list.getFullPathName().toStdString(), error) || list.getSize() > kLargestList)
    return;
  juce::StringArray lines;
  list.readLines(lines);
  lines.removeEmptyStrings();
  lines.removeString(kHeader);
  keys_.addArray(lines);
  keys_.removeDuplicates(false);
}

juce::String ImportedBankFiles::keyOf(const juce::File& bankFile) {
  return bankFile.getFileName() + "\t" + juce::String(bankFile.getSize()) + "\t" +
         juce::String(bankFile.getLastModificationTime().toMilliseconds());
}

bool ImportedBankFiles::contains(const juce::File& bankFile) const { return keys_.contains(keyOf(bankFile)); }

bool ImportedBankFiles::writeTo(const juce::File& list) const {
  // Replaced whole or not at all, and at once: no waiting to try again.
  const std::string text = (juce::String(kHeader) + "\n" + keys_.joinIntoString("\n") + "\n").toStdString();
  lumo::presets::ReplacingFileWriter writer;
  return writer.open(list, lumo::presets::LineEndings::AsWritten) && writer.write(text.data(), text.size()) &&
         writer.commit();
}

const juce::File* ImportedBankFiles::lastWritten() const {
  return written_ == 0 ? &list_ : written_ == 1 ? &listBeside_ : nullptr;
}

bool ImportedBankFiles::canRemember() {
  if (const juce::File* list = lastWritten(); list != nullptr && writeTo(*list)) return true;
  written_ = writeTo(list_) ? 0 : writeTo(listBeside_) ? 1 : -1;
  return written_ >= 0;
}

bool ImportedBankFiles::add(const juce::File& bankFile) {
  // A file changed since keeps only its latest line.
  const juce::String name = bankFile.getFileName() + "\t";
  for (int k = keys_.size(); --k >= 0;)
    if (keys_[k].startsWith(name)) keys_.remove(k);
  keys_.add(keyOf(bankFile));
  return canRemember();
}

juce::String ImportedBankFiles::listPlaces() const {
  return "\"" + list_.getFullPathName() + "\" nor \"" + listBeside_.getFullPathName() + "\"";
}
