#pragma once
// The preset browser's list view: the presets of the sound map in a table of
// four sortable columns (name with its category's icon, instrument, author,
// snapshot memory), filtered by the same category mask as the map. Picking a
// row asks the browser to load and show that preset; the browser decides.

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

#include "soundmap/PresetMapButton.h"
#include "soundmap/PresetMapEntry.h"

namespace lumo::soundmap {

class IPresetSelector;

// The browser's four snapshot memories, in the order N, E, S, W.
using SnapshotSlots = std::array<PresetMapEntry*, 4>;

class PresetListComponent : public juce::Component, private juce::TableListBoxModel {
 public:
  static constexpr int kSize = 512;
  enum Column { kNameColumn = 1, kInstrumentColumn, kAuthorColumn, kSnapColumn };

  PresetListComponent();
  ~PresetListComponent() override;

  // The map's entries (never resized while the list lives); re-populates.
  void setEntries(PresetMapEntries* entries);
  void setSelector(IPresetSelector* selector) { selector_ = selector; }
  void setSnapshotSlots(const SnapshotSlots* slots) { slots_ = slots; }
  // Bit n shows category n; re-populates.
  void setFilterMask(int mask);
  int filterMask() const { return mask_; }
  // The browser shows this entry: its row is selected and scrolled into view
  // (when the filter lets it through).
  void highlightEntry(PresetMapEntry* entry);
  // Re-reads the snapshot memories into the Snap column.
  void refreshSnapshots();

  // What the table shows, for the browser and for tests.
  int rowCount() const { return int(rows_.size()); }
  PresetMapEntry* entryAtRow(int row) const;
  PresetMapEntry* selectedEntry() const { return selected_; }
  juce::TableListBox& table() { return table_; }
  // The Snap column's text of an entry ("*1" to "*4", or two blanks).
  juce::String snapText(const PresetMapEntry& entry) const;

  void paint(juce::Graphics& g) override;
  void resized() override;

 private:
  int getNumRows() override { return rowCount(); }
  void paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected) override;
  void paintCell(juce::Graphics& g, int row, int column, int width, int height, bool selected) override;
  void sortOrderChanged(int columnId, bool forwards) override;
  void selectedRowsChanged(int lastRowSelected) override;

  void populate();
  int snapRank(const PresetMapEntry& entry) const;
  int compare(const PresetMapEntry& a, const PresetMapEntry& b) const;

  IPresetSelector* selector_ = nullptr;
  int mask_;
  int sortKey_ = 0;  // 0 unsorted, +c ascending by column c, -c descending
  PresetMapEntries* entries_ = nullptr;
  std::vector<PresetMapEntry*> rows_;
  PresetMapEntry* selected_ = nullptr;
  const SnapshotSlots* slots_ = nullptr;
  // Paints the category's shape in front of a name; never on screen.
  PresetMapButton icon_{nullptr, 0};
  juce::TableListBox table_;
};

}  // namespace lumo::soundmap
