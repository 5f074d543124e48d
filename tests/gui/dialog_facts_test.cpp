// The line under the fields that tells what the chosen recording holds, read
// on a thread of its own, and its Details.

#include <QTest>
#include <filesystem>

#include "dialog_fixture.h"
#include "support/temp_dir.h"

namespace korvane::test {
namespace {

using namespace app;

class DialogFactsTest : public DialogTest {
protected:
  // Chooses file and waits for its facts; the line says "reading..." until they come.
  QString FactsOf(const std::string& file) {
    dialog.TakeChosenFiles({QString::fromStdString(file)});
    EXPECT_EQ(Ui().facts->text(), "reading...");
    EXPECT_FALSE(Ui().details->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([this] { return Ui().facts->text() != "reading..."; }, 10000));
    return Ui().facts->text();
  }

  TempDir dir;
};

TEST_F(DialogFactsTest, CleanRecordingShowsItsFormatsAndDurationWithTheWholeReportInDetails) {
  const std::string recording = RealRecording(dir);
  if (recording.empty())
    GTEST_SKIP() << "no real recording (python3 or ffmpeg missing)";
  RunDialog([&] {
    EXPECT_EQ(FactsOf(recording).toStdString(),
              "2.016 s; MPEG-2 720x576 4:3 25 fps; MP2 48 kHz stereo; no damage found");
    ASSERT_TRUE(Ui().details->isEnabled());
    PressAccessKey(Qt::Key_D, Ui().details);
  });
  ASSERT_EQ(prompts.boxes.size(), 1u);
  const QString details = prompts.boxes[0].text;
  EXPECT_TRUE(details.startsWith(QString::fromStdString(recording)));
  for (const char* finding : {"Video: MPEG-2 720x576", "Audio: MP2 48 kHz", "Duration: 2.016 s", "Damage: none found"})
    EXPECT_TRUE(details.contains(finding)) << finding << " not in\n" << details.toStdString();
}

TEST_F(DialogFactsTest, DamagedRecordingSaysWhatWasFound) {
  const std::string recording = RealRecording(dir);
  if (recording.empty())
    GTEST_SKIP() << "no real recording (python3 or ffmpeg missing)";
  PlantDamage(recording);
  Bytes cut = ReadFile(recording);
  cut.resize(cut.size() - 100);
  WriteFile(recording, cut);
  RunDialog([&] {
    const QString facts = FactsOf(recording);
    // Where the default output stops, then what the mending kinds find and mend after it.
    EXPECT_TRUE(facts.contains("damage: the program stream stops at byte ")) << facts.toStdString();
    EXPECT_TRUE(facts.contains(" damaged bytes skipped")) << facts.toStdString();
    // Two lines of room: the cut tail and the rest are left to Details.
    EXPECT_TRUE(facts.endsWith(" and more (Details)")) << facts.toStdString();
    EXPECT_FALSE(facts.contains("cut short")) << facts.toStdString();
    EXPECT_TRUE(Ui().details->isEnabled());
  });
}

TEST_F(DialogFactsTest, NonPvaFileIsSaidAtOnceAndAMissingOneWithItsReason) {
  const std::string picture = dir.File("pic.png");
  WriteFile(picture, Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
  RunDialog([&] {
    EXPECT_EQ(FactsOf(picture), "not a PVA recording");
    EXPECT_FALSE(Ui().details->isEnabled());
    EXPECT_EQ(FactsOf(dir.File("gone.pva")), "cannot be opened: No such file or directory");
  });
}

// A path typed into File: is read once the typing pauses; only the newest
// choice's facts are shown.
TEST_F(DialogFactsTest, TypedPathIsReadAndOnlyTheNewestChoiceIsShown) {
  const std::string picture = dir.File("pic.png");
  WriteFile(picture, Bytes{0x89, 'P', 'N', 'G'});
  WriteFile(dir.File("short.pva"), Concat({PvaPacket(2, 0x10, AudioPes(90000, Pattern(600, 1))),
                                           VideoPacketWithPts(90000, 0, Pattern(3000, 2))}));
  RunDialog([&] {
    dialog.TakeChosenFiles({QString::fromStdString(picture)});
    dialog.TakeChosenFiles({QString::fromStdString(dir.File("short.pva"))});
    EXPECT_TRUE(QTest::qWaitFor([this] { return Ui().facts->text() != "reading..."; }, 10000));
    QTest::qWait(100); // the older read's facts, had they been kept, would have come by now
    EXPECT_EQ(Ui().facts->text(),
              "0.000 s; video without a sequence header; audio without a frame header; no damage found");

    Ui().input->selectAll();
    QTest::keyClicks(Ui().input, QString::fromStdString(picture));
    EXPECT_TRUE(QTest::qWaitFor([this] { return Ui().facts->text() == "not a PVA recording"; }, 10000));
  });
}

} // namespace
} // namespace korvane::test
