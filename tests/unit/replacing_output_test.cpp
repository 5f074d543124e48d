// An output that takes its name only once finished: what is at the output
// path before Commit(), after it, and after Abandon().

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "platform/replacing_output.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class ReplacingOutputTest : public testing::Test {
protected:
  test::TempDir dir;
  const std::string output = dir.File("out.mpg");
};

TEST_F(ReplacingOutputTest, TheOldFileStaysUntilCommitReplacesIt) {
  Put(output, "old");
  ReplacingOutput replacing(output);
  ASSERT_TRUE(replacing.Begin());
  EXPECT_FALSE(replacing.writesInPlace());
  const std::string name = fs::path(replacing.writePath()).filename().string();
  EXPECT_TRUE(name.starts_with(".out.mpg.") && name.ends_with(".part")) << name;
  EXPECT_EQ(fs::path(replacing.writePath()).parent_path(), fs::path(output).parent_path());
  Put(replacing.writePath(), "new");
  EXPECT_EQ(Contents(output), "old");

  ASSERT_TRUE(replacing.Commit());
  EXPECT_EQ(Contents(output), "new");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.mpg"});
}

TEST_F(ReplacingOutputTest, AbandonAndTheDestructorLeaveNothingBehind) {
  Put(output, "old");
  for (const bool explicitly : {true, false}) {
    ReplacingOutput replacing(output);
    ASSERT_TRUE(replacing.Begin());
    Put(replacing.writePath(), "partial");
    if (explicitly)
      replacing.Abandon();
  }
  EXPECT_EQ(Contents(output), "old");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.mpg"});
}

TEST_F(ReplacingOutputTest, ALinkKeepsPointingAtTheFileItReplaces) {
  fs::create_directory(dir.File("store"));
  Put(dir.File("store/real.mpg"), "old");
  fs::create_symlink("store/real.mpg", output);
  ReplacingOutput replacing(output);
  ASSERT_TRUE(replacing.Begin());
  EXPECT_EQ(fs::path(replacing.writePath()).parent_path(), fs::path(dir.File("store")));
  Put(replacing.writePath(), "new");
  ASSERT_TRUE(replacing.Commit());
  EXPECT_TRUE(fs::is_symlink(output));
  EXPECT_EQ(Contents(dir.File("store/real.mpg")), "new");
}

TEST_F(ReplacingOutputTest, ALoopOfLinksIsRefused) {
  fs::create_symlink("b", dir.File("a"));
  fs::create_symlink("a", dir.File("b"));
  ReplacingOutput replacing(dir.File("a"));
  EXPECT_FALSE(replacing.Begin());
  EXPECT_EQ(replacing.systemError(), ELOOP);
}

TEST_F(ReplacingOutputTest, DevicesAndFifosAreWrittenInPlace) {
  ReplacingOutput device("/dev/null");
  ASSERT_TRUE(device.Begin());
  ASSERT_TRUE(device.writesInPlace()); // nothing may ever be renamed over a device
  EXPECT_EQ(device.writePath(), "/dev/null");

  ASSERT_EQ(::mkfifo(output.c_str(), 0600), 0);
  ReplacingOutput fifo(output);
  ASSERT_TRUE(fifo.Begin());
  EXPECT_TRUE(fifo.writesInPlace());
  EXPECT_EQ(fifo.writePath(), output);
  EXPECT_TRUE(fifo.Commit());
  EXPECT_TRUE(fs::is_fifo(output));
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.mpg"});
}

TEST_F(ReplacingOutputTest, TheTemporaryFileHasTheModeOfANewFile) {
  const mode_t previous = ::umask(027);
  ReplacingOutput replacing(output);
  const bool begun = replacing.Begin();
  ::umask(previous);
  ASSERT_TRUE(begun);
  EXPECT_EQ(fs::status(replacing.writePath()).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(ReplacingOutputTest, FailuresSayWhyAndLeaveNothing) {
  ReplacingOutput missingFolder(dir.File("nowhere/out.mpg"));
  EXPECT_FALSE(missingFolder.Begin());
  EXPECT_EQ(missingFolder.systemError(), ENOENT);

  // The output path became a folder with something in it: the rename fails.
  ReplacingOutput replacing(output);
  ASSERT_TRUE(replacing.Begin());
  fs::create_directory(output);
  Put(output + "/x", "");
  EXPECT_FALSE(replacing.Commit());
  EXPECT_NE(replacing.systemError(), 0);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.mpg"});
}

TEST_F(ReplacingOutputTest, AVeryLongNameStillMakesATemporaryName) {
  const std::string longOutput = dir.File(std::string(250, 'n'));
  ReplacingOutput replacing(longOutput);
  ASSERT_TRUE(replacing.Begin());
  Put(replacing.writePath(), "new");
  ASSERT_TRUE(replacing.Commit());
  EXPECT_EQ(Contents(longOutput), "new");
}

} // namespace
} // namespace korvane
