#include "editor/artwork/PanelCaptions.h"

#include <map>

namespace lumo::artwork {

std::string captionFor(int parameter) {
  static const std::map<int, std::string> captions = {
      {0, "VOLUME"},    {1, "GLIDE"},     {2, "TUNE"},      {3, "DETUNE"},    {4, "SPEED"},     {5, "DEPTH"},
      {6, "MIX"},       {7, "TIME L"},    {8, "FDBK L"},    {9, "TIME R"},    {10, "FDBK R"},   {11, "WET"},
      {12, "PITCH"},    {13, "MOD"},      {15, "MOD MIX"},  {16, "FREQ"},     {17, "FREQ"},     {18, "OSC 1"},
      {19, "OSC 2"},    {20, "OSC 3"},    {24, "NOISE"},    {25, "EXT IN"},   {26, "CUTOFF"},   {27, "EMPHASIS"},
      {28, "CONTOUR"},  {29, "ATTACK"},   {30, "DECAY"},    {31, "SUSTAIN"},  {32, "ATTACK"},   {33, "DECAY"},
      {34, "SUSTAIN"},  {35, "RATE"},     {46, "DRY/WET"},  {47, "RESO"},     
         {104, "A-440"},   {105, "MODE"},    {106, "SPEED"},   {107, "SYNC"},
      {108, "HOLD"},    {109, "OCTAVE"},  {110, "PLAY"},    {111, "REPEAT"},  {114, "TYPE"},    {116, "SYNC"},
      {117, "RANGE"},   {118, "BEND"},    {123, "RANGE"},   {124, "RANGE"},   {125, "RANGE"},   {126, "WAVE"},
      {127, "WAVE"},    {128, "WAVE"},    {129, "FREQ"},    {130, "FREQ"},  {131, "KBD 3"},   {132, "MOD"},
      {133, "SYNC"},    {134, "ON"},      {135, "ON"},      {136, "ON"},      {137, "ON"},      {138, "ON"},
      {139, "PINK"},    {140, "MOD"},     {141, "KBD 1"},   {142, "KBD 2"},   {145, "POLY"},
      {146, "UNISON"},  {149, "SOFT CLIP"}, {151, "SYNC"},  {152, "KBD 2"},   {163, "LFO RATE"}, {164, "LFO"},
      {165, "WAVE"},    {193, "LOOP"},    {194, "QUANT"}, {195, "SPEED"},  {198, "AMT"},
  };
  const auto it = captions.find(parameter);
  return it != captions.end() ? it->second : std::string();
}

const std::vector<Section>& closedSections() {
  static const std::vector<Section> sections = {
      {"CONTROLLERS", {1, 2, 15}},
      {"OSCILLATOR BANK", {132, 131, 152, 123, 124, 125, 133, 129, 130, 126, 127, 128}},
      {"MIXER", {18, 19, 20, 134, 138, 135, 137, 136, 25, 24, 139}},
      {"MODIFIERS", {140, 141, 142, 26, 29, 32, 27, 30, 33, 28, 31, 34}},
      {"OUTPUT", {0, 104, 3, 146, 145, 149}},
  };
  return sections;
}

const std::vector<Section>& openLowerSections() {
  static const std::vector<Section> sections = {
      {"CONTROLLERS", {1, 2, 15}},
      {"OSCILLATOR BANK", {132, 131, 152, 123, 124, 125, 133, 16, 17, 126, 127, 128}},
      {"MIXER", {18, 19, 20, 134, 138, 135, 137, 136, 25, 24, 139}},
      {"MODIFIERS", {140, 141, 142, 26, 29, 32, 27, 30, 33, 28, 31, 34}},
      {"OUTPUT", {0, 104, 3, 146, 145, 149}},
  };
  return sections;
}

const std::vector<Section>& openUpperSections() {
  static const std::vector<Section> sections = {
      {"MOTION RECORDER", {188, 200, 212, 224, 194, 193, 198, 195}},
      {"VOCAL FILTER", {85, 46, 47, 163, 164}},
      {"MODULATION MATRIX", {36, 37, 38, 39, 40, 41, 42, 43, 168, 169, 170, 171, 172, 173, 174, 175, 176, 177, 178,
                             179, 180, 181, 182, 183}},
      {"LFO", {35, 165, 151}},
      {"ARPEGGIATOR", {106, 107, 110, 108, 105, 109, 111}},
      {"CHORUS", {114, 4, 5, 6}},
      {"DELAY", {7, 9, 8, 10, 11, 116}},
  };
  return sections;
}

const std::vector<Section>& keyboardSections() {
  static const std::vector<Section> sections = {
      {"", {117, 12, 13, 100, 101, 144, 102, 103, 118}},
  };
  return sections;
}

}  // namespace lumo::artwork
