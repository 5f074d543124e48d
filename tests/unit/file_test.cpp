#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

#include "platform/file.h"
#include "support/pva_builder.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

using test::Bytes;

// Irregular chunk sizes around the file's own block size, so every branch of
// the block handling (fill, drain, bypass) is taken; the long one fills the
// writing thread's ring many times over.
const std::size_t kChunks[] = {1, 7,    File::kBlockSize - 3, 2 * File::kBlockSize + 5, 9 * File::kBlockSize + 11,
                               8, 6144, File::kBlockSize};

TEST(FileTest, BytesSurviveAWriteAndReadInIrregularChunks) {
  test::TempDir dir;
  const std::string path = dir.File("data");
  Bytes expected;
  {
    File out;
    ASSERT_TRUE(out.CreateWrite(path));
    std::uint8_t seed = 0;
    for (std::size_t size : kChunks) {
      Bytes chunk = test::Pattern(size, seed += 13);
      out.Write(chunk.data(), chunk.size());
      expected.insert(expected.end(), chunk.begin(), chunk.end());
    }
    out.Write(nullptr, 0);
    out.Close();
  }
  File in;
  ASSERT_TRUE(in.OpenRead(path));
  EXPECT_EQ(in.Length(), expected.size());
  Bytes actual(expected.size() + 10);
  std::size_t at = 0;
  for (std::size_t i = 0; at < expected.size(); ++i) {
    const std::size_t want = kChunks[(i + 3) % std::size(kChunks)];
    const std::size_t got = in.Read(actual.data() + at, std::min(want, actual.size() - at));
    if (got == 0)
      break;
    at += got;
  }
  EXPECT_EQ(at, expected.size());
  EXPECT_EQ(in.Read(actual.data(), 10), 0u) << "end of file reads nothing";
  actual.resize(at);
  EXPECT_EQ(actual, expected);
  EXPECT_EQ(in.Length(), expected.size()) << "length does not move the read position";
}

// The bytes a thread reads ahead come out as the caller's own reads give
// them, through Unread/Skip as the packet reader takes them; once the thread
// has handed out the end of the file, reading goes on here and sees what the
// file grew by since.
TEST(FileTest, ReadingAheadHandsOutWhatReadingHereDoesAndSeesTheFileGrow) {
  test::TempDir dir;
  const std::string path = dir.File("rec.pva");
  const Bytes first = test::Pattern(9 * File::kBlockSize + 4321, 3);
  const Bytes added = test::Pattern(File::kBlockSize + 17, 101);
  for (const Reading reading : {Reading::OnCaller, Reading::Ahead}) {
    SCOPED_TRACE(reading == Reading::Ahead ? "ahead" : "on the caller");
    test::WriteFile(path, first);
    File in(IoThreads::Allowed, reading);
    ASSERT_TRUE(in.OpenRead(path));
    Bytes got;
    for (std::size_t i = 0;; ++i) {
      std::size_t count = 0;
      const unsigned char* bytes = in.Unread(count);
      if (count == 0)
        break;
      const std::size_t take = std::min(count, kChunks[i % std::size(kChunks)]);
      got.insert(got.end(), bytes, bytes + take);
      in.Skip(take);
    }
    EXPECT_EQ(got, first);
    {
      std::ofstream append(path, std::ios::binary | std::ios::app);
      append.write(reinterpret_cast<const char*>(added.data()), static_cast<std::streamsize>(added.size()));
    }
    Bytes more(added.size() + 10);
    EXPECT_EQ(in.Read(more.data(), more.size()), added.size()) << "what the file grew by";
    more.resize(added.size());
    EXPECT_EQ(more, added);
    in.Close();
  }
}

// A muxer fills in sizes at the end: seeks back over blocks still held by the
// writing thread, the block being filled and the first block, writes across
// the old end, and goes on at the end. The file holds what a file written
// in place would.
TEST(FileTest, SeekWriteLandsWhereAWriteInPlaceWould) {
  struct Step {
    std::int64_t seekTo; // -1: write on where the last write ended
    std::size_t bytes;
  };
  const std::size_t block = File::kBlockSize;
  const std::vector<Step> steps = {
      {-1, 9 * block + 100},                                  // the writing thread busy with most of it
      {4, 8},                                                 // into the first block
      {static_cast<std::int64_t>(7 * block + 3), 20},         // into a block the thread held
      {static_cast<std::int64_t>(9 * block + 90), 3 * block}, // across the old end
      {-1, 5 * block + 1},
      {0, 1},
  };
  test::TempDir dir;
  const std::string path = dir.File("out.mkv");
  Bytes expected;
  std::size_t at = 0;
  {
    File out;
    ASSERT_TRUE(out.CreateWrite(path));
    std::uint8_t seed = 0;
    for (const Step& step : steps) {
      if (step.seekTo >= 0) {
        ASSERT_EQ(out.SeekWrite(step.seekTo, SEEK_SET), step.seekTo);
        at = static_cast<std::size_t>(step.seekTo);
      }
      const Bytes chunk = test::Pattern(step.bytes, seed += 29);
      out.Write(chunk.data(), chunk.size());
      expected.resize(std::max(expected.size(), at + chunk.size()));
      std::copy(chunk.begin(), chunk.end(), expected.begin() + static_cast<std::ptrdiff_t>(at));
      at += chunk.size();
    }
    EXPECT_EQ(out.SeekWrite(0, SEEK_END), static_cast<std::int64_t>(expected.size()));
    EXPECT_EQ(out.Length(), expected.size()) << "after a seek everything handed over is in the file";
    out.Close();
  }
  EXPECT_EQ(test::ReadFile(path), expected);
}

TEST(FileTest, SeekWriteOnAPipeFailsAndKeepsTheBytes) {
  int ends[2] = {-1, -1};
  ASSERT_EQ(::pipe(ends), 0);
  File out;
  out.AdoptWriting(ends[1], "pipe");
  const Bytes data = test::Pattern(100);
  out.Write(data.data(), data.size());
  errno = 0;
  EXPECT_EQ(out.SeekWrite(0, SEEK_SET), -1);
  EXPECT_EQ(errno, ESPIPE);
  out.Close();
  Bytes read(200);
  EXPECT_EQ(::read(ends[0], read.data(), read.size()), 100);
  read.resize(100);
  EXPECT_EQ(read, data);
  ::close(ends[0]);
}

TEST(FileTest, OpenFailuresAreResultsNotErrors) {
  test::TempDir dir;
  File file;
  EXPECT_FALSE(file.OpenRead(dir.File("missing.pva")));
  EXPECT_FALSE(file.OpenRead(""));
  EXPECT_FALSE(file.OpenRead(dir.path())) << "a directory is not a file";
  EXPECT_EQ(file.openError(), EISDIR);
  EXPECT_FALSE(file.CreateWrite(dir.File("no/such/folder/out.mpg")));
  EXPECT_FALSE(file.IsOpen());
}

TEST(FileTest, CreateEmptiesAnExistingFile) {
  test::TempDir dir;
  const std::string path = dir.File("out.mpg");
  test::WriteFile(path, test::Pattern(100));
  File out;
  ASSERT_TRUE(out.CreateWrite(path));
  out.Close();
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST(FileTest, FullDeviceRaisesAWriteErrorNamingFileAndReason) {
  if (!std::filesystem::exists("/dev/full"))
    GTEST_SKIP() << "no /dev/full here";
  File out;
  ASSERT_TRUE(out.CreateWrite("/dev/full"));
  const Bytes block = test::Pattern(File::kBlockSize + 1);
  try {
    out.Write(block.data(), block.size());
    out.Close();
    FAIL() << "writing to a full device succeeded";
  } catch (const FileError& error) {
    EXPECT_EQ(error.operation(), FileError::Operation::Write);
    EXPECT_EQ(error.systemError(), ENOSPC);
    EXPECT_EQ(error.path(), "/dev/full");
    EXPECT_STREQ(error.what(), "Writing to \"/dev/full\" failed: No space left on device");
  }
}

TEST(FileTest, DeferredWriteErrorSurfacesAtClose) {
  if (!std::filesystem::exists("/dev/full"))
    GTEST_SKIP() << "no /dev/full here";
  File out;
  ASSERT_TRUE(out.CreateWrite("/dev/full"));
  const Bytes small = test::Pattern(4);
  out.Write(small.data(), small.size());
  EXPECT_THROW(out.Close(), FileError);
  EXPECT_FALSE(out.IsOpen());
}

TEST(FileTest, DestructionKeepsWhatWasWritten) {
  test::TempDir dir;
  const std::string path = dir.File("out.mpg");
  const Bytes data = test::Pattern(1000);
  {
    File out;
    ASSERT_TRUE(out.CreateWrite(path));
    out.Write(data.data(), data.size());
  }
  EXPECT_EQ(test::ReadFile(path), data);
}

} // namespace
} // namespace korvane
