#pragma once

#include <span>

namespace korvane::app {

// One line of a command map: the identifier of the control or command and
// the member that handles it.
template <class Target>
struct CommandMapEntry {
  int id;
  void (Target::*handler)();
};

// Calls the handler mapped to id; false when the map has none.
template <class Target>
bool DispatchCommand(Target& target, std::span<const CommandMapEntry<Target>> map, int id) {
  for (const CommandMapEntry<Target>& entry : map) {
    if (entry.id == id) {
      (target.*entry.handler)();
      return true;
    }
  }
  return false;
}

} // namespace korvane::app
