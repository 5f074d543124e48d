// The kinds of output beside Convert to:, the output folder, and both
// remembered: what each writes is what korvane-cli writes for the same choice.

#include <QComboBox>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "dialog_fixture.h"
#include "support/temp_dir.h"

namespace korvane::test {
namespace {

using namespace app;

// A Matroska file's packets and their times, hashed one by one: its segment
// and track UIDs are random, so two conversions differ in those bytes alone.
std::string MatroskaPackets(const std::string& file) {
  // Stream copy hashes the packets as they are stored, without decoding, and "-map 0" takes every
  // stream where ffmpeg would otherwise pick one of each type.
  QProcess ffmpeg;
#ifndef KORVANE_FFMPEG
#define KORVANE_FFMPEG "ffmpeg"
#endif
  ffmpeg.start(KORVANE_FFMPEG,
               {"-v", "error", "-i", QString::fromStdString(file), "-map", "0", "-c", "copy", "-f", "framemd5", "-"});
  EXPECT_TRUE(ffmpeg.waitForFinished(30000));
  std::string packets = ffmpeg.readAllStandardOutput().toStdString();
  // Two failed runs would both return empty text and compare equal, so an output without packet
  // lines has to fail here.
  EXPECT_NE(packets.find("0,"), std::string::npos) << "no packets in " << file;
  return packets;
}

// Bare names of the entries directly in folder; as a set they compare without regard to the order
// the file system lists them in.
std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// One entry of the format drop-down. The name must match the entry's text exactly, because the
// test looks it up with findText, and the first output must be the file that Convert to: shows in
// full.
struct FormatCase {
  const char* name;
  const char* cliFormat; // korvane-cli's option for the same kind; none for the program stream
  std::vector<std::string> outputs;
  bool matroska;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// raw bytes.
void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

class EveryFormat : public DialogTest, public testing::WithParamInterface<FormatCase> {};

// The dialog writes beside the recording in dir and korvane-cli into cliDir, so both can use the
// same file names and be compared pair by pair.
TEST_P(EveryFormat, ConvertsAsTheCommandLineDoes) {
  TempDir dir;
  TempDir cliDir;
  const std::string recording = RealRecording(dir);
  if (recording.empty())
    GTEST_SKIP() << "no real recording (python3 or ffmpeg missing)";
  const FormatCase& c = GetParam();
  prompts.choices = {QString::fromStdString(recording)};
  RunDialog([&] {
    const int entry = Ui().format->findText(QString::fromUtf8(c.name));
    // A failed ASSERT leaves only this lambda. RunDialog then closes the dialog, and the count of
    // boxes below fails as well because nothing was converted.
    ASSERT_GE(entry, 0) << c.name;
    Ui().format->setCurrentIndex(entry);
    // Keeps what stands before the first " + ": "rec.pva.vob + .dvdauthor.xml" is compared as
    // "rec.pva.vob", with its folder in front.
    EXPECT_EQ(Ui().output->text().section(" + ", 0, 0).toStdString(), dir.File(c.outputs.front()))
        << "Convert to: shows the output name of the kind chosen";
    QTest::mouseClick(Ui().convert, Qt::LeftButton);
  });
  ASSERT_EQ(prompts.boxes.size(), 1u) << prompts.events.back();
  EXPECT_EQ(prompts.boxes.front().text, "Ready!");
  EXPECT_EQ(prompts.boxes.front().icon, QMessageBox::Information);
  EXPECT_TRUE(prompts.boxes.front().detail.startsWith("2.")) << prompts.boxes.front().detail.toStdString();

  QStringList arguments = {"-q", "-d", QString::fromStdString(cliDir.path())};
  // Splitting an empty text would still give one empty argument, so a kind without an option adds
  // none. "--format mkv" becomes two arguments.
  if (*c.cliFormat)
    arguments << QString(c.cliFormat).split(' ');
  RunCommandLine(arguments << QString::fromStdString(recording));
  // The recording was copied into the same folder, so it belongs to the expected files from the
  // start.
  std::set<std::string> expected = {"rec.pva"};
  for (const std::string& output : c.outputs) {
    SCOPED_TRACE(output);
    expected.insert(output);
    // Matroska files are compared by packets, all others byte for byte.
    if (c.matroska)
      EXPECT_EQ(MatroskaPackets(dir.File(output)), MatroskaPackets(cliDir.File(output)));
    else
      EXPECT_EQ(ReadFile(dir.File(output)), ReadFile(cliDir.File(output)));
  }
  EXPECT_EQ(FilesIn(dir.path()), expected) << "nothing else written, no temporary file left";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EveryFormat,
    testing::Values(FormatCase{"Program stream (.mpg)", "", {"rec.pva.mpg"}, false},
                    FormatCase{"Matroska (.mkv)", "--format mkv", {"rec.pva.mkv"}, true},
                    FormatCase{"MP4 (.mp4)", "--format mp4", {"rec.pva.mp4"}, false},
                    FormatCase{"MPEG-TS (.ts)", "--format ts", {"rec.pva.ts"}, false},
                    FormatCase{"DVD-Video (.vob)", "--format dvd", {"rec.pva.vob", "rec.pva.dvdauthor.xml"}, false},
                    FormatCase{"Demux (.m2v + .mp2)", "--demux", {"rec.pva.m2v", "rec.pva.mp2"}, false}),
    [](const testing::TestParamInfo<FormatCase>& instance) {
      // Names each instance after the extension of its first output, so "rec.pva.m2v" gives "m2v".
      // Test names must be unique and may not contain the spaces and brackets of the entry texts,
      // so a new kind needs an extension of its own here.
      return std::string(instance.param.outputs.front().substr(instance.param.outputs.front().rfind('.') + 1));
    });

// Convert to: names every file of the kind, the folder's when one is chosen.
TEST_F(DialogTest, ConvertToShowsTheOutputsOfTheKindAndFolderChosen) {
  // Listed in the order of the drop-down's entries, because the position in this table is used as
  // the index to select. The first text only labels a failure.
  const std::pair<const char*, const char*> cases[] = {
      {"mpg", "/cap/rec.pva.mpg"},
      {"mkv", "/cap/rec.pva.mkv"},
      {"mp4", "/cap/rec.pva.mp4"},
      {"ts", "/cap/rec.pva.ts"},
      {"dvd", "/cap/rec.pva.vob + .dvdauthor.xml"},
      {"demux", "/cap/rec.pva.m2v + .mp2"},
  };
  // No conversion is started in this test, so neither path has to exist.
  prompts.choices = {QString("/cap/rec.pva")};
  prompts.folders = {QString("/big/out")};
  RunDialog([&] {
    for (std::size_t entry = 0; entry < std::size(cases); ++entry) {
      Ui().format->setCurrentIndex(static_cast<int>(entry));
      EXPECT_EQ(Ui().output->text(), cases[entry].second) << cases[entry].first;
    }
    Ui().format->setCurrentIndex(0);
    // Alt+O takes its answer from prompts.folders; the folder field and the output name must both
    // follow it.
    PressAccessKey(Qt::Key_O, Ui().folder);
    EXPECT_EQ(Ui().folderPath->text(), "/big/out");
    EXPECT_EQ(Ui().output->text(), "/big/out/rec.pva.mpg");
    Ui().folderPath->clear();
    EXPECT_EQ(Ui().output->text(), "/cap/rec.pva.mpg") << "an empty folder is beside the recording";
  });
  // One chooser at the start and one for Alt+O: changing the kind must not open anything.
  EXPECT_EQ(prompts.events, (std::vector<std::string>{"chooser", "folder chooser at "}));
}

// Outputs go into the folder chosen, for recordings on media that cannot be
// written; a folder that is not there is said with the system's reason.
TEST_F(DialogTest, OutputFolderTakesTheOutputsAndAMissingOneIsSaidWithItsReason) {
  TempDir media;
  TempDir folder;
  const std::string recording = media.File("rec.pva");
  // One audio and one video packet, both stamped 90000, are enough for a conversion that succeeds.
  WriteFile(recording, Concat({PvaPacket(2, 0x10, AudioPes(90000, Pattern(600, 1))),
                               VideoPacketWithPts(90000, 0, Pattern(3000, 2))}));
  prompts.choices = {QString::fromStdString(recording)};
  RunDialog([&] {
    // Two runs in the same dialog: the first succeeds and leaves box 0, the second has a folder
    // that does not exist and leaves box 1.
    Ui().folderPath->setText(QString::fromStdString(folder.path()));
    dialog.ConvertToChosenFormat();
    Ui().folderPath->setText(QString::fromStdString(folder.File("missing")));
    dialog.ConvertToChosenFormat();
  });
  // The reference is named cli.mpg because it lies in media too, where the next check wants no
  // rec.pva.mpg.
  EXPECT_EQ(ReadFile(folder.File("rec.pva.mpg")), CommandLineOutput(recording, media.File("cli.mpg"), false));
  EXPECT_FALSE(std::filesystem::exists(recording + ".mpg"));
  ASSERT_EQ(prompts.boxes.size(), 2u);
  EXPECT_EQ(prompts.boxes[1].text.toStdString(), "Cannot open MPG output file:\n" + folder.File("missing/rec.pva.mpg"));
  // The system's text for ENOENT.
  EXPECT_EQ(prompts.boxes[1].detail, "No such file or directory");
}

// The kind and the folder chosen are there again the next time the program runs.
TEST_F(DialogTest, KindAndFolderAreRememberedBetweenRuns) {
  RunDialog([&] {
    Ui().format->setCurrentIndex(Ui().format->findText("MPEG-TS (.ts)"));
    Ui().folderPath->setText("/big/out");
  });
  // A second dialog plays the next run of the program. The first one still exists at this point,
  // so the choices must have been stored by the time its run ended, not when it is destroyed.
  ScriptedPrompts laterPrompts;
  laterPrompts.choices = {QString("/cap/rec.pva")};
  ConverterDialog later(laterPrompts);
  EXPECT_EQ(later.controls().format->currentText(), "MPEG-TS (.ts)");
  EXPECT_EQ(later.controls().folderPath->text(), "/big/out");
  // Hands the recording over directly, as this dialog is never run.
  later.TakeChosenFiles({"/cap/rec.pva"});
  EXPECT_EQ(later.controls().output->text(), "/big/out/rec.pva.ts");

  // A kind this version does not know is the program stream.
  QSettings(QSettings::NativeFormat, QSettings::UserScope, "korvane", "korvane").setValue("dialog/format", "avi");
  // Made only after "avi" is stored, because a dialog reads the settings while it is constructed.
  const ConverterDialog unknown(laterPrompts);
  EXPECT_EQ(unknown.controls().format->currentIndex(), 0);
}

// A program stream that a damaged packet ended offers the rest, mended: Yes
// writes what korvane-cli --repair writes; No keeps what came before the damage.
class DamageStop : public DialogTest, public testing::WithParamInterface<bool> {};

// Both answers share the first three boxes: the format error, "Ready!" for the part before the
// damage, and the question. Only Yes leads to a second conversion and a fourth box.
TEST_P(DamageStop, OffersToConvertTheWholeRecordingMended) {
  TempDir dir;
  const std::string recording = RealRecording(dir);
  if (recording.empty())
    GTEST_SKIP() << "no real recording (python3 or ffmpeg missing)";
  // Changes the copy in dir, so the recording the other tests copy from stays whole.
  PlantDamage(recording);
  prompts.choices = {QString::fromStdString(recording)};
  prompts.answers = {GetParam()};
  RunDialog([&] { dialog.ConvertToChosenFormat(); });
  // Guards the indexing below; the exact count, four after Yes and three after No, is checked in
  // each branch.
  ASSERT_GE(prompts.boxes.size(), 3u);
  EXPECT_EQ(prompts.boxes[0].text, "FormatFehler");
  EXPECT_EQ(prompts.boxes[1].text, "Ready!");
  EXPECT_EQ(prompts.boxes[2].icon, QMessageBox::Question);
  EXPECT_TRUE(prompts.boxes[2].text.contains("damaged packet")) << prompts.boxes[2].text.toStdString();
  if (GetParam()) {
    ASSERT_EQ(prompts.boxes.size(), 4u);
    EXPECT_EQ(prompts.boxes[3].text, "Ready!");
    // The 40 bytes are the junk PlantDamage inserted, so the mending must drop those and no byte
    // of a real packet.
    EXPECT_TRUE(prompts.boxes[3].detail.contains("mended: 40 damaged bytes skipped"))
        << prompts.boxes[3].detail.toStdString();
    const std::string cli = dir.File("cli.mpg");
    RunCommandLine({"-q", "--repair", "-o", QString::fromStdString(cli), QString::fromStdString(recording)});
    EXPECT_EQ(ReadFile(recording + ".mpg"), ReadFile(cli));
  } else {
    EXPECT_EQ(prompts.boxes.size(), 3u);
    // Started by hand because RunCommandLine fails the test on any exit code but 0.
    QProcess cli; // stops at the damage too, and says so with status 1
    cli.start(KORVANE_CLI_PATH,
              {"-q", "-o", QString::fromStdString(dir.File("cli.mpg")), QString::fromStdString(recording)});
    ASSERT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(ReadFile(recording + ".mpg"), ReadFile(dir.File("cli.mpg")));
  }
}

// Bool() supplies false and true, which become the instances No and Yes.
INSTANTIATE_TEST_SUITE_P(Answers, DamageStop, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& instance) { return instance.param ? "Yes" : "No"; });

} // namespace
} // namespace korvane::test
