#pragma once
// The bank files of the "autoload" folder that were imported already, kept
// in its "imported.txt" by name, size and modification time: a file whose
// bank took another name than the file's is imported once, not at every
// start, and again only when it changes. Removing a line (or the list)
// imports that file once more.

#include <juce_core/juce_core.h>

class ImportedBankFiles {
 public:
  // Reads the list of `folder` (a missing or unreadable list is empty).
  explicit ImportedBankFiles(const juce::File& folder);

  bool contains(const juce::File& bankFile) const;
  // Remembers the file and writes the list; a list that cannot be written
  // only means the file is imported again at the next start.
  void add(const juce::File& bankFile);

  static constexpr const char* kListName = "imported.txt";

 private:
  static juce::String keyOf(const juce::File& bankFile);

  juce::File list_;
  juce::StringArray keys_;
};
