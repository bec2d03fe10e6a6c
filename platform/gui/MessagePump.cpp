#include "platform/gui/MessagePump.h"

#include <juce_events/juce_events.h>

namespace juce {
// Defined by juce_events for every platform, without a public declaration.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}  // namespace juce

namespace lumo::gui {

int pumpMessages(int maxMessages) {
  auto* messages = juce::MessageManager::getInstanceWithoutCreating();
  if (messages == nullptr || !messages->isThisTheMessageThread()) return 0;
  int dispatched = 0;
  while (dispatched < maxMessages && juce::dispatchNextMessageOnSystemQueue(true)) ++dispatched;
  return dispatched;
}

}  // namespace lumo::gui
