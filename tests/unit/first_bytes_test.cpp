/*
 * Judges byte prefixes of growing length and checks the verdict for each, so that input too short
 * to decide is told apart from input already ruled out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pva/first_bytes.h"

namespace korvane {
namespace {

// One input and its verdict; name becomes the test's suffix, so it must be unique and hold only
// letters, digits or underscores.
struct FirstBytesCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  // A wrong byte outweighs missing ones: three bytes with stream id 0x03 are NotPva, while seven
  // good ones are CutShort and the eighth makes a Recording.
  FirstBytes verdict;
};

// Header bytes: sync, stream id, two bytes not interpreted, flags, payloadLength.
const FirstBytesCase kCases[] = {
    {"Empty", {}, FirstBytes::Empty},
    {"SyncOnly", {0x41, 0x56}, FirstBytes::CutShort},
    {"SevenBytesOfVideo", {0x41, 0x56, 0x01, 0, 0, 0x10, 0x00}, FirstBytes::CutShort},
    {"WholeVideoHeader", {0x41, 0x56, 0x01, 0, 0, 0x10, 0x00, 0x20}, FirstBytes::Recording},
    {"WholeAudioHeader", {0x41, 0x56, 0x02, 0, 0, 0x10, 0x00, 0x20}, FirstBytes::Recording},
    {"LargestPayload", {0x41, 0x56, 0x01, 0, 0, 0, 0x17, 0xF8}, FirstBytes::Recording}, // 6136
    {"PayloadTooLarge", {0x41, 0x56, 0x01, 0, 0, 0, 0x17, 0xF9}, FirstBytes::NotPva},
    {"WrongFirstSyncByte", {0x47}, FirstBytes::NotPva},
    {"WrongSecondSyncByte", {0x41, 0x57, 0x01, 0, 0, 0, 0, 0}, FirstBytes::NotPva},
    {"OtherStreamCutShort", {0x41, 0x56, 0x03}, FirstBytes::NotPva},
    {"OtherStream", {0x41, 0x56, 0x00, 0, 0, 0, 0x00, 0x20}, FirstBytes::NotPva},
};

class FirstBytesTest : public ::testing::TestWithParam<FirstBytesCase> {};

TEST_P(FirstBytesTest, JudgesTheStartOfAnInput) {
  const FirstBytesCase& c = GetParam();
  EXPECT_EQ(JudgeFirstBytes(c.bytes.data(), c.bytes.size()), c.verdict);
}

INSTANTIATE_TEST_SUITE_P(Inputs, FirstBytesTest, ::testing::ValuesIn(kCases),
                         [](const auto& instance) { return std::string(instance.param.name); });

} // namespace
} // namespace korvane
