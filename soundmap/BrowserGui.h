#pragma once
// The JUCE GUI environment of the process, shared by every plug-in instance:
// started by the first instance, shut down by the last.

// Initialises JUCE's GUI side on the calling thread, creates the tooltip
// window (300 ms delay) and installs the browser's look as the default.
void initialiseBrowserGui();

// Deletes the tooltip window and any remaining desktop window, clears the
// default look and shuts JUCE's GUI side down.
void shutdownBrowserGui();

bool isBrowserGuiInitialised();
