// Long conversions: the dialog keeps serving events while a run converts, and
// Escape, Exit and the close box ask whether to stop it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "dialog_fixture.h"
#include "support/counting_allocator.h"
#include "support/temp_dir.h"

namespace korvane::test {
namespace {

using namespace app;
using namespace std::chrono_literals;

// Descriptors of this process open on files inside folder. Qt may open and
// close descriptors of its own at any time, so only the run's files count.
int DescriptorsInside(const std::string& folder) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (!error && target.starts_with(folder + "/"))
      ++count;
  }
  return count;
}

class DialogLongRunTest : public DialogTest {
protected:
  DialogLongRunTest() {
    WriteFile(recording, LongRecording(80));
    prompts.choices = {QString::fromStdString(recording)};
  }

  Bytes Uninterrupted() { return CommandLineOutput(recording, dir.File("cli.mpg"), false); }

  // act runs once the bar has reached position, at the next serving of
  // events. Each step of the bar takes at least 5 ms from then on, so the run
  // outlasts Qt's 100 ms click animation on any machine.
  void WhenTheBarReaches(int position, const std::function<void()>& act) {
    QObject::connect(Ui().progress, &QProgressBar::valueChanged, &dialog,
                     [this, position, act, acted = false](int value) mutable {
                       if (value < position)
                         return;
                       if (acted) {
                         std::this_thread::sleep_for(5ms);
                         return;
                       }
                       acted = true;
                       QTimer::singleShot(0, &dialog, act);
                     });
  }

  TempDir dir;
  const std::string recording = dir.File("rec.pva");
  const std::string output = recording + ".mpg";
};

TEST_F(DialogLongRunTest, TimersFireAtEachStepOfTheBar) {
  std::set<int> positionsSeen;
  QTimer ticker;
  ticker.setInterval(0);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    if (prompts.boxes.empty()) // before "Ready!"
      positionsSeen.insert(Ui().progress->value());
  });
  RunDialog([&] {
    ticker.start(); // posted before the conversion starts
    dialog.ConvertToChosenFormat();
    ticker.stop();
  });
  EXPECT_GE(positionsSeen.size(), 90u) << "events were not served while the bar moved";
  EXPECT_EQ(prompts.events, (std::vector<std::string>{"chooser", "box: Ready!"}));
  EXPECT_EQ(ReadFile(output), Uninterrupted());
}

TEST_F(DialogLongRunTest, EventsAreServedWhileTheBarStandsStill) {
  // A pipe has no length, so the bar stands at 100 from the first packet on;
  // only the 100 ms rule serves events while the writer feeds the pipe over
  // about 600 ms.
  const std::string pipe = dir.File("pipe.pva");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  prompts.choices = {QString::fromStdString(pipe)};
  std::thread writer([&] {
    const Bytes bytes = ReadFile(recording);
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 1000; ++tries, std::this_thread::sleep_for(10ms))
      fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK); // fails until the run opens the pipe
    ASSERT_GE(fd, 0);
    ::fcntl(fd, F_SETFL, 0);
    for (std::size_t at = 0; at < bytes.size(); at += std::size_t{64} * 1024, std::this_thread::sleep_for(25ms))
      ASSERT_GT(::write(fd, bytes.data() + at, std::min<std::size_t>(std::size_t{64} * 1024, bytes.size() - at)), 0);
    ::close(fd);
  });
  int ticks = 0;
  QTimer ticker;
  ticker.setInterval(0);
  QObject::connect(&ticker, &QTimer::timeout, [&] { ticks += prompts.boxes.empty() ? 1 : 0; });
  RunDialog([&] {
    ticker.start();
    dialog.ConvertToChosenFormat();
    ticker.stop();
  });
  writer.join();
  EXPECT_GE(ticks, 4) << "two come from the bar's steps, the rest from the 100 ms rule";
  EXPECT_EQ(ReadFile(pipe + ".mpg"), Uninterrupted());
}

// The ways to ask for a stop during a run.
struct StopGesture {
  const char* name;
  std::function<void(DialogTest&)> press;
};

void PrintTo(const StopGesture& gesture, std::ostream* out) { *out << gesture.name; }

class StopDuringARun : public DialogLongRunTest, public testing::WithParamInterface<StopGesture> {};

TEST_P(StopDuringARun, YesRemovesTheOutputReleasesEverythingAndTheDialogConvertsAgain) {
  CountingAllocator blocks;
  dialog.SetBlockAllocator(blocks);
  prompts.answers = {true};
  WhenTheBarReaches(30, [&] { GetParam().press(*this); });
  RunDialog([&] {
    dialog.ConvertToChosenFormat();
    EXPECT_TRUE(dialog.isVisible()) << "a stop ends the run, not the dialog";
    EXPECT_TRUE(Ui().convert->isEnabled());
    EXPECT_TRUE(Ui().input->isEnabled());

    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "only the recording";
    EXPECT_EQ(DescriptorsInside(std::filesystem::canonical(dir.path()).string()), 0)
        << "a file of the run is still open";
    EXPECT_GT(blocks.requests(), 0);
    EXPECT_EQ(blocks.liveBlocks(), 0u) << "the converter's buffers were not given back";
    EXPECT_EQ(prompts.events, (std::vector<std::string>{"chooser", "box: Stop the conversion?"}));

    dialog.ConvertToChosenFormat(); // ready for the next conversion
  });
  ASSERT_EQ(prompts.boxes.size(), 2u);
  EXPECT_EQ(prompts.boxes[0].icon, QMessageBox::Question);
  EXPECT_EQ(prompts.boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(prompts.boxes[0].owner, &dialog);
  EXPECT_EQ(prompts.boxes[1].text, "Ready!");
  EXPECT_EQ(ReadFile(output), Uninterrupted());
}

INSTANTIATE_TEST_SUITE_P(
    Gestures, StopDuringARun,
    testing::Values(
        StopGesture{"Escape", [](DialogTest&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
        StopGesture{"AltX",
                    [](DialogTest&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::AltModifier); }},
        StopGesture{"EnterOnExit", [](DialogTest&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }},
        StopGesture{"CloseBox", [](DialogTest& fixture) { fixture.dialog.close(); }}),
    [](const testing::TestParamInfo<StopGesture>& instance) { return std::string(instance.param.name); });

// The output of an earlier conversion stays as it was when the next is
// stopped: the run writes beside it and nothing takes its name until the end.
TEST_F(DialogLongRunTest, AStopLeavesAnEarlierOutputByteForByte) {
  const Bytes earlier = Pattern(100, 7);
  WriteFile(output, earlier);
  prompts.answers = {true};
  WhenTheBarReaches(30, [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); });
  RunDialog([&] { dialog.ConvertToChosenFormat(); });
  EXPECT_EQ(prompts.events, (std::vector<std::string>{"chooser", "box: Stop the conversion?"}));
  EXPECT_EQ(ReadFile(output), earlier);
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"rec.pva", "rec.pva.mpg"})) << "the run left a file behind";
}

TEST_F(DialogLongRunTest, NoGoesOnToTheSameOutputAndNothingElseIsTakenMeanwhile) {
  prompts.answers = {false};
  WhenTheBarReaches(30, [&] {
    EXPECT_FALSE(Ui().file->isEnabled());
    EXPECT_FALSE(Ui().convert->isEnabled());
    EXPECT_FALSE(Ui().input->isEnabled());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::AltModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    dialog.ConvertToChosenFormat(); // even a command sent from code starts no second run
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  });
  RunDialog([&] { dialog.ConvertToChosenFormat(); });
  EXPECT_EQ(prompts.events, (std::vector<std::string>{"chooser", "box: Stop the conversion?", "box: Ready!"}));
  EXPECT_EQ(ReadFile(output), Uninterrupted());
  EXPECT_EQ(Ui().progress->value(), 100);
}

} // namespace
} // namespace korvane::test
