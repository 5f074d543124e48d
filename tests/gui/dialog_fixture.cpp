/*
 * Builds synthetic PVA recordings, drives the main dialog from inside its own event loop, and runs
 * korvane-cli so that its files can serve as the reference. A test fills its scripted prompts
 * before RunDialog, whose callback then acts on the shown dialog. A copy from RealRecording can go
 * through PlantDamage, which rewrites it in place, before either program converts it.
 */
#include "dialog_fixture.h"

#include <QApplication>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <filesystem>

namespace korvane::test {

Bytes LongRecording(int frames) {
  Bytes recording;
  for (int i = 0; i < frames; ++i) {
    // Frame 0 is stamped 90000 and frame 1 92160; the first video packet of each carries 3600
    // more, so 93600 and 95760.
    const auto pts = static_cast<std::uint32_t>(90000 + 2160 * i);
    for (const Bytes& packet :
         {PvaPacket(2, 0x10, AudioPes(pts, Pattern(400, 1))), VideoPacketWithPts(pts + 3600, 0, Pattern(6000, 2)),
          VideoPacket(Pattern(6000, 3)), VideoPacket(Pattern(6000, 4))})
      recording.insert(recording.end(), packet.begin(), packet.end());
  }
  return recording;
}

DialogTest::ForgetSettings::ForgetSettings() {
  QSettings(QSettings::NativeFormat, QSettings::UserScope, "korvane", "korvane").clear();
}

int DialogTest::RunDialog(const std::function<void()>& whileShown) {
  // Queued before Run(), since Run() returns only after the dialog has ended; the timer fires once
  // events are being processed.
  QTimer::singleShot(0, &dialog, [this, whileShown] {
    dialog.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    if (whileShown)
      whileShown();
    // A callback that already closed the dialog has set its result, which done() would overwrite.
    if (dialog.isVisible())
      dialog.done(kLeftOpen);
  });
  return dialog.Run();
}

void DialogTest::PressAccessKey(Qt::Key key, QPushButton* button) {
  QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
  EXPECT_TRUE(button->isDown()) << "Alt+" << QKeySequence(key).toString().toStdString() << " pressed nothing";
  EXPECT_TRUE(QTest::qWaitFor([button] { return !button->isDown(); }));
}

// The real recording made for the gui tests (PAL, 4:3, two seconds): copied
// into folder as rec.pva. Empty when it was not made.
std::string RealRecording(const TempDir& folder) {
#ifdef KORVANE_GUI_RECORDING
  if (!std::filesystem::exists(KORVANE_GUI_RECORDING))
    return {};
  std::string copy = folder.File("rec.pva");
  std::filesystem::copy_file(KORVANE_GUI_RECORDING, copy);
  return copy;
#else
  (void)folder;
  return {};
#endif
}

// 40 bytes of no packet between two packets near the middle of recording.
void PlantDamage(const std::string& recording) {
  const Bytes whole = ReadFile(recording);
  std::size_t at = 0;
  // Steps from header to header, so at stays on a packet boundary: length bytes 0x01 0x90 mean
  // 400, a step of 408. It stops at the first boundary at or past the middle.
  while (at + 8 <= whole.size() && at < whole.size() / 2)
    at += 8 + (static_cast<std::size_t>(whole[at + 6]) << 8 | whole[at + 7]); // header and payloadLength
  Bytes damaged(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(at));
  const Bytes junk = Pattern(40, 0x20);
  damaged.insert(damaged.end(), junk.begin(), junk.end());
  // The junk is inserted, not written over anything, so every original byte is still there after
  // it.
  damaged.insert(damaged.end(), whole.begin() + static_cast<std::ptrdiff_t>(at), whole.end());
  WriteFile(recording, damaged);
}

void RunCommandLine(const QStringList& arguments) {
  QProcess cli;
  cli.start(KORVANE_CLI_PATH, arguments);
  EXPECT_TRUE(cli.waitForFinished(30000));
  EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
}

Bytes CommandLineOutput(const std::string& input, const std::string& output, bool elementaryStream) {
  QStringList arguments;
  if (elementaryStream)
    arguments << "--m2v";
  arguments << "-o" << QString::fromStdString(output) << QString::fromStdString(input);
  RunCommandLine(arguments);
  return ReadFile(output);
}

} // namespace korvane::test
