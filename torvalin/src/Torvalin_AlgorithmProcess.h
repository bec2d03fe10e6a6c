#pragma once
// The native audio callback: for each instance of the call, the master
// bypass (input copied to the main output), silence while a state restore
// is in progress, else one buffer through the hosted plug-in.

// [first, end): pointers to the Torvalin_AlgorithmContext of each instance.
void Torvalin_AlgorithmProcessFunction(void* const* first, const void* end);
