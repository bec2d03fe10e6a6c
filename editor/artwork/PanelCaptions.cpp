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
      {34, "SUSTAIN"},  {35, "RATE"},     {46, "MIX"},  {47, "RESO"},     
         {104, "A-440"},   {105, "MODE"},    {106, "SPEED"},   {107, "SYNC"},
      {108, "HOLD"},    {109, "OCT"},  {110, "PLAY"},    {111, "REP"},  {114, "TYPE"},    {116, "SYNC"},
      {117, "RANGE"},   {118, "BEND"},    {123, "RANGE"},   {124, "RANGE"},   {125, "RANGE"},   {126, "WAVE"},
      {127, "WAVE"},    {128, "WAVE"},    {129, "FREQ"},    {130, "FREQ"},  {131, "KBD 3"},   {132, "MOD"},
      {133, "SYNC"},    {134, "ON"},      {135, "ON"},      {136, "ON"},      {137, "ON"},      {138, "ON"},
      {139, "PINK"},    {140, "MOD"},     {141, "KBD 1"},   {142, "KBD 2"},   {145, "POLY"},
      {146, "UNISON"},  {149, "SOFT CLIP"}, {151, "SYNC"},  {152, "KBD 2"},   {163, "LFO"}, 
      {165, "WAVE"},    {193, "LOOP"},    {194, "QUANT"}, {195, "SPEED"},  {198, "AMT"},
  };
  const auto it = captions.find(parameter);
  return it != captions.end() ? it->second : std::string();
}

// Boxes side by side keep a gap of a few pixels; each holds its controls
// and their captions whole.
const std::vector<Section>& closedSections() {
  static const std::vector<Section> sections = {
      {"", {10, 148, 997, 28}},  // the hinge
      {"CONTROLLERS", {44, 199, 113, 201}},
      {"OSCILLATOR BANK", {161, 199, 216, 201}},
      {"MIXER", {381, 199, 208, 201}},
      {"MODIFIERS", {593, 199, 228, 201}},
      {"OUTPUT", {825, 199, 179, 201}},
  };
  return sections;
}

// The upper row's boxes end at one right edge; their titles stand below
// them, except the matrix's, which has the row of LFO to delay below it.
const std::vector<Section>& openSections() {
  static const std::vector<Section> sections = {
      {"MOTION RECORDER", {22, 11, 250, 140}, true},
      {"VOCAL FILTER", {276, 11, 121, 140}, true},
      {"MODULATION MATRIX", {399, 14, 578, 63}},
      {"LFO", {399, 79, 113, 72}, true},
      {"ARPEGGIATOR", {516, 79, 201, 72}, true},
      {"CHORUS", {720, 79, 93, 72}, true},
      {"DELAY", {816, 79, 161, 72}, true},
      {"", {10, 172, 997, 32}},  // the hinge
      {"CONTROLLERS", {30, 229, 112, 180}},
      {"OSCILLATOR BANK", {144, 229, 227, 180}},
      {"MIXER", {375, 229, 213, 180}},
      {"MODIFIERS", {592, 229, 237, 180}},
      {"OUTPUT", {832, 229, 172, 180}},
  };
  return sections;
}

const std::vector<Section>& keyboardSections() {
  static const std::vector<Section> sections = {
      {"", {79, 5, 126, 54}},    // the about badge
      {"", {0, 66, 129, 186}},   // wheels, bend and the switches
      {"", {130, 64, 866, 206}}, // the keyboard's well
  };
  return sections;
}

}  // namespace lumo::artwork
