#pragma once

#include <string_view>

namespace korvane {

// Where the conversion core sends the texts a user must see: the dialog shows
// them in a modal warning box, the command line prints them, tests record them.
// The call returns once the user has taken note of the message.
class MessageSink {
public:
  virtual ~MessageSink() = default;
  virtual void ShowMessage(std::string_view text) = 0;
};

} // namespace korvane
