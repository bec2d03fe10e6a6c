#include "plugin/presetsession/ImportedBankFiles.h"

#include <filesystem>

namespace {

constexpr const char* kHeader = "# Bank files of this folder imported already: name, size, time of change.";
// Far more than any list of real bank files; a larger file is no list of ours.
constexpr juce::int64 kLargestList = 1 << 20;

}  // namespace

ImportedBankFiles::ImportedBankFiles(const juce::File& folder) : list_(folder.getChildFile(kListName)) {
  // Only a regular file is read: a FIFO in its place would wait for a writer.
  std::error_code error;
  if (!std::filesystem::is_regular_file(list_.getFullPathName().toStdString(), error) ||
      list_.getSize() > kLargestList)
    return;
  list_.readLines(keys_);
  keys_.removeEmptyStrings();
  keys_.removeString(kHeader);
}

juce::String ImportedBankFiles::keyOf(const juce::File& bankFile) {
  return bankFile.getFileName() + "\t" + juce::String(bankFile.getSize()) + "\t" +
         juce::String(bankFile.getLastModificationTime().toMilliseconds());
}

bool ImportedBankFiles::contains(const juce::File& bankFile) const { return keys_.contains(keyOf(bankFile)); }

void ImportedBankFiles::add(const juce::File& bankFile) {
  // A file changed since keeps only its latest line.
  const juce::String name = bankFile.getFileName() + "\t";
  for (int k = keys_.size(); --k >= 0;)
    if (keys_[k].startsWith(name)) keys_.remove(k);
  keys_.add(keyOf(bankFile));
  (void)list_.replaceWithText(juce::String(kHeader) + "\n" + keys_.joinIntoString("\n") + "\n");
}
