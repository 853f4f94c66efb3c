#include "micmonitor/audio_properties.h"

#include <gtest/gtest.h>

#include "support/sim_fixture.h"

namespace quorvel {
namespace {

TEST(FourCharCode, PacksTheFirstCharacterMostSignificant) {
  EXPECT_EQ(fourCharCode("prs#"), 0x70727323u);
  EXPECT_EQ(fourCharCode("glob"), 0x676C6F62u);
  EXPECT_EQ(fourCharCode("piri"), 0x70697269u);
  EXPECT_EQ(fourCharCode(""), 0u);
  EXPECT_EQ(fourCharCode("xprs#"), 0x70727323u) << "a longer text keeps its last four";
}

struct AudioTest : ::testing::Test {
  std::unique_ptr<sim::SimTestPlatform> sim = testing::simFrom(R"json({
    "applications": [{"name": "Zoom", "pid": 77, "bundlePath": "/Applications/zoom.us.app"}],
    "audio": {
      "processes": [{"id": 90, "pid": 88, "path": "/usr/bin/arecord"}],
      "properties": [
        {"object": 5, "selector": "list", "bytes": [1, 0, 0, 0, 2, 0, 0, 0, 9, 9]},
        {"object": 5, "selector": "zero", "u32": [7], "size": 0},
        {"object": 5, "selector": "fail", "u32": [7], "dataFails": true},
        {"object": 6, "selector": "slay", "scope": "inpt", "u32": [0]},
        {"object": 7, "selector": "slay", "scope": "inpt", "bytes": [1, 0]},
        {"object": 8, "selector": "slay", "scope": "inpt", "u32": [2, 1, 0, 0, 0]}
      ]}})json");
  AudioProperties properties{sim->world->audio, sim->workspace, sim->process};
};

TEST_F(AudioTest, TenBytesGiveTwoIdentifiersAndTheFirstWord) {
  EXPECT_EQ(properties.audioObjectIDs(5, fourCharCode("list")), (std::vector<platform::AudioObjectId>{1, 2}));
  EXPECT_EQ(properties.audioObjectUInt32(5, fourCharCode("list")), 1u);
}

TEST_F(AudioTest, AZeroSizeOrAFailedQueryIsAbsent) {
  EXPECT_EQ(properties.audioObjectData(5, fourCharCode("zero")), std::nullopt);
  EXPECT_EQ(properties.audioObjectUInt32(5, fourCharCode("fail")), std::nullopt);
  EXPECT_TRUE(properties.audioObjectIDs(5, fourCharCode("nope")).empty());
  EXPECT_EQ(properties.audioObjectString(5, fourCharCode("nope")), std::nullopt);
}

TEST_F(AudioTest, DeviceInputIsTheBufferCount) {
  EXPECT_FALSE(properties.deviceHasInput(6)) << "zero buffers";
  EXPECT_FALSE(properties.deviceHasInput(7)) << "shorter than four bytes";
  EXPECT_TRUE(properties.deviceHasInput(8));
  EXPECT_FALSE(properties.deviceHasInput(99));
}

TEST_F(AudioTest, ExecutablePathPrefersTheApplicationBundle) {
  EXPECT_EQ(properties.executablePath(77), "/Applications/zoom.us.app");
  EXPECT_EQ(properties.executablePath(88), "/usr/bin/arecord");
  EXPECT_EQ(properties.executablePath(12345), "");
}

}  // namespace
}  // namespace quorvel
