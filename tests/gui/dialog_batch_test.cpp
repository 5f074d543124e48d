// Recordings dropped on the window, and several converted one after another.

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <set>
#include <thread>

#include "dialog_fixture.h"
#include "support/temp_dir.h"

namespace korvane::test {
namespace {

using namespace app;
using namespace std::chrono_literals;

// A short recording of its own for each seed.
Bytes ShortRecording(std::uint8_t seed) {
  return Concat({PvaPacket(2, 0x10, AudioPes(90000, Pattern(600, seed))),
                 VideoPacketWithPts(90000, 0, Pattern(3000, static_cast<std::uint8_t>(seed + 1))),
                 PvaPacket(2, 0x10, AudioPes(93600, Pattern(600, static_cast<std::uint8_t>(seed + 2))))});
}

std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

class DialogBatchTest : public DialogTest {
protected:
  // Drops files on the dialog as a file manager does.
  void Drop(const std::vector<std::string>& files) {
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& file : files)
      urls << QUrl::fromLocalFile(QString::fromStdString(file));
    data.setUrls(urls);
    // The window takes the drag as it enters, then the drop.
    const QPoint at(dialog.width() - 2, dialog.height() - 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &drop);
  }

  std::vector<std::string> Recordings(int count, const std::function<Bytes(int)>& bytes) {
    std::vector<std::string> paths;
    for (int i = 1; i <= count; ++i) {
      paths.push_back(dir.File("rec" + std::to_string(i) + ".pva"));
      WriteFile(paths.back(), bytes(i));
    }
    return paths;
  }

  TempDir dir;
  TempDir cliDir;
};

TEST_F(DialogBatchTest, OneDroppedIsChosen) {
  const std::vector<std::string> files = Recordings(1, [](int) { return ShortRecording(1); });
  RunDialog([&] {
    Drop(files);
    EXPECT_EQ(Ui().input->text().toStdString(), files[0]);
    EXPECT_EQ(Ui().output->text().toStdString(), files[0] + ".mpg");
    EXPECT_TRUE(dialog.batch().isEmpty());
    dialog.ConvertToChosenFormat();
  });
  EXPECT_EQ(ReadFile(files[0] + ".mpg"), CommandLineOutput(files[0], cliDir.File("cli.mpg"), false));
  EXPECT_EQ(prompts.events, (std::vector<std::string>{"chooser", "box: Ready!"})) << "a single file's boxes";
}

// Several dropped (or chosen together) convert one after another into their
// own outputs, counted in the title, and one box tells of them all.
TEST_F(DialogBatchTest, ThreeDroppedConvertOneAfterAnotherWithOneBoxAtTheEnd) {
  const std::vector<std::string> files = Recordings(3, [](int i) {
    return i == 2 ? Bytes{'R', 'I', 'F', 'F'} : ShortRecording(static_cast<std::uint8_t>(i));
  });
  std::set<std::string> titles;
  QObject::connect(Ui().progress, &QProgressBar::valueChanged, &dialog,
                   [&] { titles.insert(dialog.windowTitle().toStdString()); });
  RunDialog([&] {
    Drop(files);
    EXPECT_EQ(dialog.batch().size(), 3);
    EXPECT_EQ(Ui().facts->text(), "3 recordings, converted one after another");
    dialog.ConvertToChosenFormat();
    EXPECT_EQ(dialog.windowTitle(), "PVA to MPG Converter");
  });
  EXPECT_TRUE(titles.contains("PVA to MPG Converter - 1 of 3"));
  EXPECT_TRUE(titles.contains("PVA to MPG Converter - 3 of 3"));
  for (const std::string& file : {files[0], files[2]})
    EXPECT_EQ(ReadFile(file + ".mpg"), CommandLineOutput(file, cliDir.File("cli.mpg"), false)) << file;
  EXPECT_EQ(FilesIn(dir.path()),
            (std::set<std::string>{"rec1.pva", "rec1.pva.mpg", "rec2.pva", "rec3.pva", "rec3.pva.mpg"}));
  ASSERT_EQ(prompts.boxes.size(), 1u);
  EXPECT_EQ(prompts.boxes[0].text.toStdString(), "rec1.pva: Ready! 0.040 s\n"
                                                 "rec2.pva: Not a PVA file\n"
                                                 "rec3.pva: Ready! 0.040 s");
}

// Several chosen together in the file chooser are a batch too; a path typed
// over the first stands for itself alone.
TEST_F(DialogBatchTest, SeveralChosenTogetherAreABatchUntilAPathIsTyped) {
  prompts.choices = {QStringList{"/cap/a.pva", "/cap/b.pva"}};
  RunDialog([&] {
    EXPECT_EQ(dialog.batch(), (QStringList{"/cap/a.pva", "/cap/b.pva"}));
    EXPECT_EQ(Ui().input->text(), "/cap/a.pva");
    QTest::keyClicks(Ui().input, "x");
    EXPECT_TRUE(dialog.batch().isEmpty());
  });
}

// Yes stops the file converting, removes its unfinished output and skips the
// rest; what was finished before stays.
TEST_F(DialogBatchTest, AStopMidBatchKeepsTheFinishedOutputsAndNoPartialOne) {
  const std::vector<std::string> files = Recordings(3, [](int) { return LongRecording(80); });
  prompts.answers = {true};
  bool asked = false;
  QObject::connect(Ui().progress, &QProgressBar::valueChanged, &dialog, [&](int value) {
    if (!dialog.windowTitle().endsWith("2 of 3") || value < 30)
      return;
    if (asked) {
      std::this_thread::sleep_for(5ms); // the run outlasts the key's way to the dialog
      return;
    }
    asked = true;
    QTimer::singleShot(0, &dialog, [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); });
  });
  RunDialog([&] {
    Drop(files);
    dialog.ConvertToChosenFormat();
    EXPECT_TRUE(dialog.isVisible()) << "a stop ends the batch, not the dialog";
  });
  EXPECT_EQ(ReadFile(files[0] + ".mpg"), CommandLineOutput(files[0], cliDir.File("cli.mpg"), false));
  EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"rec1.pva", "rec1.pva.mpg", "rec2.pva", "rec3.pva"}))
      << "no partial output, no temporary file, nothing of the skipped one";
  ASSERT_EQ(prompts.boxes.size(), 2u);
  EXPECT_EQ(prompts.boxes[0].text, "Stop the conversion?");
  EXPECT_EQ(prompts.boxes[1].icon, QMessageBox::Warning);
  const QStringList lines = prompts.boxes[1].text.split('\n');
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines[0].startsWith("rec1.pva: Ready!")) << lines[0].toStdString();
  EXPECT_EQ(lines[1], "rec2.pva: stopped; its unfinished output was removed");
  EXPECT_EQ(lines[2], "rec3.pva: skipped");
}

} // namespace
} // namespace korvane::test
