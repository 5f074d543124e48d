#pragma once

#include "platform/message_sink.h"

namespace korvane {

// What a conversion run needs of whoever started it: the dialog, the command
// line or a test. Messages are modal: ShowMessage returns once the user has
// seen the text.
class RunHost : public MessageSink {
public:
  // Position of the progress bar, 0 to 100.
  virtual void SetProgress(int position) = 0;
  // The program-stream run could not open its input: offer the file choice
  // again. The run does not start over by itself.
  virtual void ChooseInputAgain() {}
};

} // namespace korvane
