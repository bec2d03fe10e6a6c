/*
 * Keeps rows_ as pointers into the map's entries that pass the category mask, in the current sort
 * order, and serves them to a JUCE table as its model. Every change of entries, mask or sort goes
 * through populate, which rebuilds rows_ and selects the row of selected_ again. selected_ is the
 * shown preset: highlightEntry sets it for the browser, and a row pick by the user sets it and
 * passes the entry to the selector.
 */
#include "soundmap/PresetListComponent.h"

#include <algorithm>
#include <cstring>

#include "soundmap/IPresetSelector.h"
#include "soundmap/MapLookAndFeel.h"
#include "soundmap/SoundCategories.h"

namespace lumo::soundmap {
namespace {

// The Snap column's rank and text of each memory (N, E, S, W): the bar
// numbers the memories W 1, N 2, S 3, E 4.
constexpr int kSnapRank[4] = {2, 4, 3, 1};
// The ranks follow the bar's numbering. Sorting Snap ascending therefore puts the presets in no
// memory (rank 0) first, then W, N, S and E.
constexpr const char* kSnapText[4] = {"*2", "*4", "*3", "*1"};

// Maps any int to -1, 0 or 1, so compare can negate any result.
int sign(int value) { return (value > 0) - (value < 0); }

int compareTexts(const char* a, const char* b) {
  return sign(std::strncmp(a, b, PresetMapEntry::kTextSize));  // strncmp compares unsigned bytes
}

}  // namespace

// Shows every category until a mask is set. The icon is sized for the 12-pixel space in front of
// each name.
PresetListComponent::PresetListComponent() : mask_(kAllCategoriesMask), table_("presets", this) {
  icon_.setSize(12, 12);
  table_.setColour(juce::ListBox::outlineColourId, juce::Colour(128, 128, 128));
  table_.setOutlineThickness(1);
  const int flags = juce::TableHeaderComponent::defaultFlags;
  juce::TableHeaderComponent& header = table_.getHeader();
  header.addColumn("Name", kNameColumn, 235, 30, -1, flags);
  header.addColumn("Instrument", kInstrumentColumn, 80, 30, -1, flags);
  header.addColumn("Author", kAuthorColumn, 125, 30, -1, flags);
  header.addColumn("Snap", kSnapColumn, 60, 30, -1, flags);
  addAndMakeVisible(table_);
  setSize(kSize, kSize);
}

// Detaches the model before table_ is destroyed, so the table cannot call back into this object.
PresetListComponent::~PresetListComponent() { table_.setModel(nullptr); }

void PresetListComponent::setEntries(PresetMapEntries* entries) {
  entries_ = entries;
  populate();
}

void PresetListComponent::setFilterMask(int mask) {
  mask_ = mask;
  populate();
}

PresetMapEntry* PresetListComponent::entryAtRow(int row) const {
  return row >= 0 && row < rowCount() ? rows_[std::size_t(row)] : nullptr;
}

// selected_ is set before selectRow, so the selectedRowsChanged that follows sees the same entry
// and asks for no load. An entry the filter hides keeps selected_ but gets no row.
void PresetListComponent::highlightEntry(PresetMapEntry* entry) {
  selected_ = entry;
  const auto it = std::find(rows_.begin(), rows_.end(), entry);
  if (entry != nullptr && it != rows_.end()) {
    const int row = int(it - rows_.begin());
    table_.selectRow(row);  // scrolls it into view and clears other selections
  }
  table_.repaint();
}

void PresetListComponent::refreshSnapshots() {
  // Only a Snap sort depends on the memories, so only that sort rebuilds the order.
  if (sortKey_ == kSnapColumn || sortKey_ == -kSnapColumn) populate();
  table_.repaint();
}

void PresetListComponent::populate() {
  rows_.clear();
  if (entries_ != nullptr) {
    for (PresetMapEntry& entry : *entries_)
      if ((mask_ >> validCategory(entry.category)) & 1) rows_.push_back(&entry);
  }
  if (sortKey_ != 0) {
    // stable_sort keeps the map's order among equal keys. For example, presets of one category
    // stay in map order under an Instrument sort.
    std::stable_sort(rows_.begin(), rows_.end(),
                     [this](const PresetMapEntry* a, const PresetMapEntry* b) { return compare(*a, *b) < 0; });
  }
  table_.updateContent();
  // The row of the shown preset moves with the filter and the sort.
  const auto it = std::find(rows_.begin(), rows_.end(), selected_);
  if (selected_ != nullptr && it != rows_.end())
    table_.selectRow(int(it - rows_.begin()));
  else
    table_.deselectAllRows();
  table_.repaint();
}

int PresetListComponent::snapRank(const PresetMapEntry& entry) const {
  if (slots_ == nullptr) return 0;
  for (std::size_t slot = 0; slot < slots_->size(); ++slot)
    if ((*slots_)[slot] == &entry) return kSnapRank[slot];
  return 0;
}

juce::String PresetListComponent::snapText(const PresetMapEntry& entry) const {
  if (slots_ != nullptr) {
    for (std::size_t slot = 0; slot < slots_->size(); ++slot)
      if ((*slots_)[slot] == &entry) return kSnapText[slot];
  }
  return "  ";
}

int PresetListComponent::compare(const PresetMapEntry& a, const PresetMapEntry& b) const {
  int result = 0;
  switch (std::abs(sortKey_)) {
    case kNameColumn: result = compareTexts(a.name, b.name); break;
    case kInstrumentColumn: result = sign(a.category - b.category); break;
    case kAuthorColumn: result = compareTexts(a.author, b.author); break;
    case kSnapColumn: result = sign(snapRank(a) - snapRank(b)); break;
    default: break;
  }
  // A negative key reverses the order; for example, sortKey_ -1 sorts descending by name.
  return sortKey_ < 0 ? -result : result;
}

// Fills the shown row with the text colour. paintCell then writes on it in the background colour,
// which inverts that row.
void PresetListComponent::paintRowBackground(juce::Graphics& g, int row, int, int, bool) {
  // The shown preset's row, whatever JUCE's own selection says.
  if (entryAtRow(row) != nullptr && entryAtRow(row) == selected_)
    g.fillAll(getLookAndFeel().findColour(juce::ListBox::textColourId));
}

void PresetListComponent::paintCell(juce::Graphics& g, int row, int column, int width, int height, bool) {
  const PresetMapEntry* entry = entryAtRow(row);
  if (entry == nullptr) return;
  const bool selected = entry == selected_;
  int indent = 0;
  juce::String text;
  switch (column) {
    case kNameColumn: {
      // The category's shape in front of the name, outlined red when shown.
      icon_.setCategory(validCategory(entry->category));
      // The one shared icon is reset for each cell, and its toggle state chooses the red outline.
      icon_.setToggleState(selected, juce::dontSendNotification);
      {
        const juce::Graphics::ScopedSaveState state(g);
        g.setOrigin(2, 4);
        icon_.paintButton(g, false, false);
      }
      text = juce::String::fromUTF8(entry->name);
      indent = 16;
      break;
    }
    case kInstrumentColumn: text = categoryShortName(entry->category); break;
    case kAuthorColumn: text = juce::String::fromUTF8(entry->author); break;
    case kSnapColumn: text = snapText(*entry); break;
    default: return;
  }
  const juce::LookAndFeel& look = getLookAndFeel();
  g.setColour(look.findColour(selected ? juce::ListBox::backgroundColourId : juce::ListBox::textColourId));
  g.drawText(text, indent + 2, 0, width - indent - 4, height, juce::Justification::centredLeft, true);
  g.setColour(juce::Colours::black.withAlpha(0.2f));
  g.fillRect(width - 1, 0, 1, height);
}

void PresetListComponent::sortOrderChanged(int columnId, bool forwards) {
  // The sign holds the direction: column 3 descending gives -3.
  sortKey_ = forwards ? columnId : -columnId;
  populate();
}

void PresetListComponent::selectedRowsChanged(int lastRowSelected) {
  PresetMapEntry* entry = entryAtRow(lastRowSelected);
  if (entry == nullptr || entry == selected_) return;
  // Taken as shown first: the browser highlights the current preset again
  // when the load fails, and that must not count as a new pick.
  selected_ = entry;
  if (selector_ != nullptr) selector_->selectEntry(entry);
  table_.repaint();
}

void PresetListComponent::paint(juce::Graphics& g) { g.fillAll(kMapDark); }

void PresetListComponent::resized() { table_.setBounds(0, 0, kSize, kSize); }

}  // namespace lumo::soundmap
