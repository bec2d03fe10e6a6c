#pragma once
// The bank files of the "autoload" folder that were imported already, kept
// in its "imported.txt" by name, size and modification time: a file whose
// bank took another name than the file's is imported once, not at every
// start, and again only when it changes. Removing a line (or the list)
// imports that file once more. Where the folder cannot be written (made
// read-only, or shared from a place this user may not change), the list is
// kept beside it, in the data folder ("autoload-imported.txt"), and read
// from both places.

#include <juce_core/juce_core.h>

class ImportedBankFiles {
 public:
  // Reads the lists of `folder` (the autoload folder) and of the data folder
  // above it (a missing or unreadable list is empty).
  explicit ImportedBankFiles(const juce::File& folder);

  bool contains(const juce::File& bankFile) const;
  // Whether a file imported now can be remembered: the list can be written
  // in the folder or, failing that, in the data folder (it is written
  // there as it stands, to find out). A file that cannot be remembered
  // would be imported again at every start.
  bool canRemember();
  // Remembers the file and writes the list where it can be written; false
  // when it could not be.
  bool add(const juce::File& bankFile);

  static constexpr const char* kListName = "imported.txt";
  static constexpr const char* kListBesideName = "autoload-imported.txt";
  // The lists it tries, for the user to be told of.
  juce::String listPlaces() const;

 private:
  static juce::String keyOf(const juce::File& bankFile);
  void read(const juce::File& list);
  bool writeTo(const juce::File& list) const;

  juce::File list_;
  juce::File listBeside_;
  juce::StringArray keys_;
  const juce::File* lastWritten() const;

  // Where the list was last written: 0 the folder, 1 beside it; -1 nowhere yet.
  int written_ = -1;
};
