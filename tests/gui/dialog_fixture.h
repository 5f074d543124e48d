#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

#include "app/converter_dialog.h"
#include "scripted_prompts.h"
#include "support/pva_builder.h"
#include "support/temp_dir.h"

namespace korvane::test {

// Per frame an audio PES packet with a time stamp, then 18,000 bytes of video
// over three packets: 80 frames make 1.5 MB, long enough for a conversion to
// be stopped in the middle.
Bytes LongRecording(int frames);

// One main dialog with scripted choosers and recorded message boxes.
class DialogTest : public ::testing::Test {
public:
  // Runs the dialog as the program does: it opens the chooser, then shows
  // itself. whileShown acts on the shown, active dialog; a dialog it leaves
  // open ends with kLeftOpen.
  int RunDialog(const std::function<void()>& whileShown = {});

  const app::ConverterDialog::Controls& Ui() const { return dialog.controls(); }
  // Alt+key, and waits until the button it presses has been clicked: an
  // access key presses its button briefly before the click arrives.
  static void PressAccessKey(Qt::Key key, QPushButton* button);

  static constexpr int kLeftOpen = -100;

  // Each test starts from no remembered choice; declared before the dialog,
  // which reads the settings as it is made.
  struct ForgetSettings {
    ForgetSettings();
  } forgetSettings;
  ScriptedPrompts prompts;
  app::ConverterDialog dialog{prompts};
};

// What korvane-cli writes to output for the same input: the dialog's runs
// must write the very same bytes.
Bytes CommandLineOutput(const std::string& input, const std::string& output, bool elementaryStream);

// The real recording made for the gui tests (PAL, 4:3, two seconds, by
// ffmpeg and the project's PVA writer), copied into folder as rec.pva; empty
// when it was not made (no python3 or ffmpeg).
std::string RealRecording(const TempDir& folder);

// Puts 40 bytes of no packet between two packets near the middle of recording.
void PlantDamage(const std::string& recording);

// Runs korvane-cli with arguments; expects it to succeed.
void RunCommandLine(const QStringList& arguments);

} // namespace korvane::test
