#pragma once
// One MIDI controller configuration: which controllers drive which parameters.
// The assignments themselves come with the MIDI-learn work; a map so far
// carries its identity.

#include <string>

struct ControlMap {
  int id = -1;
  std::string name;
};
