#include "accessibility/element_access.h"

#include <gtest/gtest.h>

#include "support/sim_fixture.h"

namespace quorvel {
namespace {

using testing::elementNamed;

constexpr const char* kElements = R"({
  "applications": [{"id": "app", "name": "Google Chrome", "pid": 7, "windows": [
    {"id": "root", "AXRole": "AXWindow", "children": [
      {"id": "emptyValueTitle", "AXValue": "", "AXTitle": "Mute"},
      {"id": "numberValueDescription", "AXValue": 3, "AXDescription": "Camera"},
      {"id": "nothing", "AXRole": "AXGroup"},
      {"id": "valueFirst", "AXValue": "v", "AXTitle": "t", "AXDescription": "d"},
      {"id": "failingValue", "AXValue": {"fail": true}, "AXTitle": "t"},
      {"id": "classList", "AXDOMClassList": ["a", "b c", "d"]},
      {"id": "classText", "AXDOMClassList": "x y"},
      {"id": "classMixed", "AXDOMClassList": ["a", 1]},
      {"id": "rect", "AXPosition": {"point": [-1440.7, 25.2]}, "AXSize": {"size": [1280.9, 800.0]}},
      {"id": "zeroWidth", "AXPosition": {"point": [0, 0]}, "AXSize": {"size": [0, 800]}},
      {"id": "positionText", "AXPosition": "0,0", "AXSize": {"size": [10, 10]}},
      {"id": "swapped", "AXPosition": {"size": [1, 1]}, "AXSize": {"size": [10, 10]}},
      {"id": "nanSize", "AXPosition": {"point": [0, 0]}, "AXSize": {"size": ["nan", 10]}},
      {"id": "infPosition", "AXPosition": {"point": ["inf", 0]}, "AXSize": {"size": [10, 10]}},
      {"id": "hugePosition", "AXPosition": {"point": [1e300, 0]}, "AXSize": {"size": [10, 10]}},
      {"id": "boolNumber", "AXEnhancedUserInterface": 1},
      {"id": "boolTrue", "AXEnhancedUserInterface": true},
      {"id": "docUrl", "AXDocument": {"url": "https://meet.google.com/abc"}, "AXURL": {"url": "https://x.test/"}},
      {"id": "docText", "AXDocument": "file:///tmp/a b", "AXURL": "plain"},
      {"id": "docOther", "AXDocument": 4},
      {"id": "button", "AXRole": "AXButton", "AXRoleDescription": "button"},
      {"id": "mixedChildren", "AXChildren": ["not", "elements", 1]}
    ]}
  ]}]
})";

struct ElementAccessTest : ::testing::Test {
  std::unique_ptr<sim::SimTestPlatform> sim = testing::simFrom(kElements);
  ElementAccess access{sim->accessibility};
  platform::Element el(std::string_view id) { return elementNamed(*sim, id); }
};

TEST_F(ElementAccessTest, AxTextTakesTheFirstNonEmptyText) {
  EXPECT_EQ(access.axText(el("emptyValueTitle")), "Mute");
  EXPECT_EQ(access.axText(el("numberValueDescription")), "Camera");
  EXPECT_EQ(access.axText(el("nothing")), "");
  EXPECT_EQ(access.axText(el("failingValue")), "t");

  sim->desktop.stats.reset();
  EXPECT_EQ(access.axText(el("valueFirst")), "v");
  EXPECT_EQ(sim->desktop.stats.reads, 1u) << "stops at the first non-empty text";
}

TEST_F(ElementAccessTest, AxClassListJoinsOrFallsBackToOneText) {
  EXPECT_EQ(access.axClassList(el("classList")), "a b c d");
  EXPECT_EQ(access.axClassList(el("classText")), "x y");
  sim->desktop.stats.reset();
  EXPECT_EQ(access.axClassList(el("classMixed")), "");
  EXPECT_EQ(sim->desktop.stats.reads, 2u) << "a second read as a single text";
  sim->desktop.stats.reset();
  EXPECT_EQ(access.axClassList(el("nothing")), "");
  EXPECT_EQ(sim->desktop.stats.reads, 1u) << "a failed read is not repeated";
}

TEST_F(ElementAccessTest, AxRectTruncatesOrGivesEmptyText) {
  struct Case {
    const char* id;
    const char* expected;
  } cases[] = {
      {"rect", "-1440,25,1280,800"}, {"zeroWidth", ""},   {"positionText", ""},
      {"swapped", ""},               {"nanSize", ""},     {"infPosition", ""},
      {"hugePosition", ""},          {"nothing", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(access.axRect(el(c.id)), c.expected) << c.id;

  sim->desktop.stats.reset();
  access.axRect(el("positionText"));
  EXPECT_EQ(sim->desktop.stats.reads, 1u) << "the size is not read after a bad position";
}

TEST_F(ElementAccessTest, AxBoolHasThreeStates) {
  EXPECT_EQ(access.axBool(el("boolTrue"), platform::Attribute::EnhancedUserInterface), true);
  EXPECT_EQ(access.axBool(el("boolNumber"), platform::Attribute::EnhancedUserInterface), std::nullopt);
  EXPECT_EQ(access.axBool(el("nothing"), platform::Attribute::EnhancedUserInterface), std::nullopt);
}

TEST_F(ElementAccessTest, AddressesReadAsTextOrAbsoluteString) {
  EXPECT_EQ(access.windowUrl(el("docUrl")), "https://meet.google.com/abc");
  EXPECT_EQ(access.windowUrl(el("docText")), "file:///tmp/a b");
  EXPECT_EQ(access.windowUrl(el("docOther")), "");
  EXPECT_EQ(access.axUrl(el("docUrl")), "https://x.test/");
  EXPECT_EQ(access.axUrl(el("docText")), "plain");
}

TEST_F(ElementAccessTest, RoleAndRoleDescriptionAreDifferentAttributes) {
  EXPECT_EQ(access.axRole(el("button")), "button");
  EXPECT_EQ(access.axRoleId(el("button")), "AXButton");
}

TEST_F(ElementAccessTest, ChildrenThatAreNotAllElementsReadAsNone) {
  EXPECT_TRUE(access.axChildren(el("mixedChildren")).empty());
  EXPECT_EQ(access.axChildren(el("root")).size(), 22u);
}

TEST_F(ElementAccessTest, StaleHandlesReadAsNothing) {
  platform::Element button = el("button");
  sim->desktop.remove(testing::nodeNamed(*sim, "button"));
  EXPECT_EQ(access.axRoleId(button), "");
  EXPECT_TRUE(button == button) << "a stale handle still equals itself";
}

TEST(FormatRect, KeepsEveryNumberOfTheSigned64BitRange) {
  struct Case {
    double x, y, width, height;
    const char* expected;
  } cases[] = {
      {9.21e18, 0, 1, 1, "9210000000000000000,0,1,1"},
      {-0x1p63, 0, 1, 1, "-9223372036854775808,0,1,1"},
      {-0x1p63 - 0.5, 0, 1, 1, "-9223372036854775808,0,1,1"},  // rounds to -2^63 as a double
      {0x1p63 - 1024, 0, 1, 1, "9223372036854774784,0,1,1"},    // the largest double below 2^63
      {0x1p63, 0, 1, 1, ""},
      {-0x1p63 - 2048, 0, 1, 1, ""},
      {0, 0, 0x1p63, 1, ""},
      {0.5, -0.9, 0.9999, 1.5, "0,0,0,1"},  // positive before truncation, so kept
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatRect(c.x, c.y, c.width, c.height), c.expected) << c.x << " " << c.width;
  }
}

}  // namespace
}  // namespace quorvel
