#include "common/line_output.h"

#include <gtest/gtest.h>

#include "platform/sim/memory_streams.h"

namespace quorvel {
namespace {

TEST(FormatLine, JoinsWithTabsAndSanitisesFields) {
  struct Case {
    std::vector<std::string_view> fields;
    std::string expected;
  } cases[] = {
      {{"GONE"}, "GONE\n"},
      {{"MIC", "0", "unknown", "", "Microphone"}, "MIC\t0\tunknown\t\tMicrophone\n"},
      {{"CAPTION", "Ann", "line one\nline\ttwo\r"}, "CAPTION\tAnn\tline one line two \n"},
      {{"INFO", "window not found — is the meeting open and the title/token correct?"},
       "INFO\twindow not found — is the meeting open and the title/token correct?\n"},
      {{"SAMPLE", "Élodie", "1"}, "SAMPLE\tÉlodie\t1\n"},
      {{"RECT", ""}, "RECT\t\n"},
      {{"CAPTION", "bad \xFF byte", "x"}, "CAPTION\tbad \xEF\xBF\xBD byte\tx\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatLine(c.fields), c.expected);
}

struct OutputTest : ::testing::Test {
  sim::MemoryStreams streams;
  LineOutput output{streams};
};

TEST_F(OutputTest, EmitWritesEachLineWhole) {
  output.emit({"MUTE", "1"});
  output.emit({"RECT", "0,25,1280,800"});
  EXPECT_EQ(streams.out(), "MUTE\t1\nRECT\t0,25,1280,800\n");
}

TEST_F(OutputTest, OnceOnlyReportsAreKeptApartByKindTagAndDetail) {
  output.emitErrOnce("meet mic conflict", "d");
  output.emitErrOnce("meet mic conflict", "d");
  output.emitErrOnce("meet mic conflict", "other detail");
  output.emitInfoOnce("meet mic conflict", "d");
  output.emitInfoOnce("meet mic conflict", "d");
  EXPECT_EQ(streams.outLines(), (std::vector<std::string>{"ERR\tmeet mic conflict\td",
                                                          "ERR\tmeet mic conflict\tother detail",
                                                          "INFO\tmeet mic conflict\td"}));
}

TEST_F(OutputTest, MemoryIsEmptiedWhenItWouldHoldMoreThan500Keys) {
  for (int i = 0; i < 500; ++i) output.emitErrOnce("tag", std::to_string(i));
  EXPECT_EQ(output.rememberedReports(), 500u);
  output.emitErrOnce("tag", "0");  // still remembered
  EXPECT_EQ(streams.outLines().size(), 500u);
  output.emitErrOnce("tag", "500");  // the 501st key empties the memory
  EXPECT_EQ(output.rememberedReports(), 0u);
  EXPECT_EQ(streams.outLines().size(), 501u);
  output.emitErrOnce("tag", "0");  // written again
  output.emitErrOnce("tag", "500");  // and so is the one that triggered the reset
  EXPECT_EQ(streams.outLines().size(), 503u);
}

TEST_F(OutputTest, AFailedWriteIsReportedOnce) {
  int failures = 0;
  output.setWriteFailureHandler([&] { ++failures; });
  output.emit({"MUTE", "0"});
  streams.closeOutput();
  output.emit({"MUTE", "0"});
  output.emit({"RECT", "1,2,3,4"});
  EXPECT_TRUE(output.writeFailed());
  EXPECT_EQ(failures, 1);
}

}  // namespace
}  // namespace quorvel
