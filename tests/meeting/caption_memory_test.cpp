#include "meeting/caption_memory.h"

#include <gtest/gtest.h>

#include "platform/sim/memory_streams.h"

namespace quorvel {
namespace {

struct CaptionMemoryTest : ::testing::Test {
  sim::MemoryStreams streams;
  LineOutput output{streams};
  CaptionMemory memory{output, 800};
  std::size_t lines() const { return streams.outLines().size(); }
};

TEST_F(CaptionMemoryTest, EachDistinctPairOnce) {
  for (int i = 0; i < 20; ++i) memory.emitCaptionOnce("Ann", "Hello");
  memory.emitCaptionOnce("Ann", "Hello there");
  memory.emitCaptionOnce("Ann", "Hello");
  memory.emitCaptionOnce("Bob", "Hello");
  memory.emitCaptionOnce("Ann", "b c");
  memory.emitCaptionOnce("Ann b", "c");
  EXPECT_EQ(streams.outLines(),
            (std::vector<std::string>{"CAPTION\tAnn\tHello", "CAPTION\tAnn\tHello there", "CAPTION\tBob\tHello",
                                      "CAPTION\tAnn\tb c", "CAPTION\tAnn b\tc"}));
}

TEST_F(CaptionMemoryTest, CanonicallyEquivalentSpellingsAreOnePair) {
  memory.emitCaptionOnce("Jos\xC3\xA9", "caf\xC3\xA9");
  memory.emitCaptionOnce("Jose\xCC\x81", "cafe\xCC\x81");
  EXPECT_EQ(lines(), 1u);
}

TEST_F(CaptionMemoryTest, RemembersTheLast800Pairs) {
  for (int i = 0; i < 801; ++i) memory.emitCaptionOnce("Ann", std::to_string(i));
  EXPECT_EQ(memory.size(), 800u);
  memory.emitCaptionOnce("Ann", "1");  // still remembered
  EXPECT_EQ(lines(), 801u);
  memory.emitCaptionOnce("Ann", "0");  // pushed out by the 801st
  EXPECT_EQ(lines(), 802u);
  memory.emitCaptionOnce("Ann", "1");  // now pushed out by the re-entry of "0"
  EXPECT_EQ(lines(), 803u);
}

TEST_F(CaptionMemoryTest, ARepeatDoesNotMakeAPairYounger) {
  CaptionMemory small(output, 2);
  small.emitCaptionOnce("A", "1");
  small.emitCaptionOnce("A", "2");
  small.emitCaptionOnce("A", "1");  // repeat, no refresh
  small.emitCaptionOnce("A", "3");  // pushes out "1"
  small.emitCaptionOnce("A", "1");
  EXPECT_EQ(lines(), 4u);
}

}  // namespace
}  // namespace quorvel
