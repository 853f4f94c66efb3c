#include "platform/linux/tree_mirror.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace quorvel::platform::linuxdesktop {
namespace {

/// Elements of a pretend tree: each is named by a key the mirror uses.
class FakeElement : public ElementObject {
 public:
  explicit FakeElement(const void* key) : key_(key) {}
  bool sameElement(const ElementObject& other) const override {
    auto* o = dynamic_cast<const FakeElement*>(&other);
    return o && o->key_ == key_;
  }
  std::size_t identityHash() const override { return std::hash<const void*>()(key_); }
  const void* key() const { return key_; }

 private:
  const void* key_;
};

Element element(const void* key) { return Element(std::make_shared<FakeElement>(key)); }

/// A mirror on a virtual clock, with a pretend application behind it that
/// counts the reads that reach it.
struct Fixture {
  explicit Fixture(TreeMirror::Settings settings = {})
      : mirror(settings, [this] { return now; },
               [](const Element& e) -> TreeMirror::NodeKey {
                 auto* fake = dynamic_cast<const FakeElement*>(e.get());
                 return fake ? fake->key() : nullptr;
               }) {
    mirror.onKept = [this](TreeMirror::NodeKey key) { ++held[key]; };
    mirror.onDropped = [this](TreeMirror::NodeKey key) { --held[key]; };
  }

  /// What the logic gets: from the mirror, or read from the application.
  std::optional<AttributeValue> read(const void* node, MirroredAttribute attribute) {
    if (auto* kept = mirror.find(node, attribute)) return *kept;
    std::uint64_t epoch = mirror.epoch(node);
    ++applicationReads;
    std::optional<AttributeValue> value = truth[{node, attribute}];
    if (duringRead) duringRead();
    mirror.store(node, attribute, value, epoch);
    return value;
  }
  std::string text(const void* node, MirroredAttribute attribute) {
    auto value = read(node, attribute);
    const std::string* s = value ? std::get_if<std::string>(&*value) : nullptr;
    return s ? *s : "<none>";
  }

  double now = 100;
  TreeMirror mirror;
  std::map<std::pair<const void*, MirroredAttribute>, std::optional<AttributeValue>> truth;
  std::map<TreeMirror::NodeKey, int> held;
  std::function<void()> duringRead;
  int applicationReads = 0;
};

int a, b, c, d;  // node identities

TEST(TreeMirror, EventsMakeExactlyTheirAttributesStale) {
  struct Case {
    const char* event;
    std::vector<MirroredAttribute> stale;
  } cases[] = {
      {"object:children-changed:add", {MirroredAttribute::Children}},
      {"object:children-changed:remove", {MirroredAttribute::Children}},
      {"object:text-changed:insert", {MirroredAttribute::Value, MirroredAttribute::Children}},
      {"object:text-changed:delete", {MirroredAttribute::Value, MirroredAttribute::Children}},
      {"object:property-change:accessible-name", {MirroredAttribute::Title, MirroredAttribute::Value}},
      {"object:property-change:accessible-description", {MirroredAttribute::Description}},
      {"object:attributes-changed", {MirroredAttribute::ClassList, MirroredAttribute::Identifier}},
      {"object:property-change:accessible-role",
       {MirroredAttribute::Role, MirroredAttribute::Subrole, MirroredAttribute::RoleDescription,
        MirroredAttribute::Value, MirroredAttribute::Children}},
      {"object:state-changed:focused", {}},
      {"object:bounds-changed", {}},
  };
  for (const Case& c : cases) {
    Fixture f;
    std::vector<MirroredAttribute> all;
    for (int i = 0; i < static_cast<int>(MirroredAttribute::Count); ++i) {
      auto attribute = static_cast<MirroredAttribute>(i);
      all.push_back(attribute);
      f.truth[{&a, attribute}] = AttributeValue(std::string("old"));
      f.read(&a, attribute);
    }
    for (auto attribute : all) f.truth[{&a, attribute}] = AttributeValue(std::string("new"));
    f.mirror.changed(&a, c.event);
    for (auto attribute : all) {
      bool stale = std::find(c.stale.begin(), c.stale.end(), attribute) != c.stale.end();
      EXPECT_EQ(f.text(&a, attribute), stale ? "new" : "old") << c.event << " attribute " << int(attribute);
    }
  }
}

TEST(TreeMirror, ARepeatedWalkReadsTheApplicationOnce) {
  Fixture f;
  f.truth[{&a, MirroredAttribute::Children}] = AttributeValue(ElementList{element(&b), element(&c)});
  f.truth[{&b, MirroredAttribute::Value}] = AttributeValue(std::string("Good morning"));
  for (int pass = 0; pass < 5; ++pass) {
    f.read(&a, MirroredAttribute::Children);
    f.read(&b, MirroredAttribute::Value);
    f.read(&c, MirroredAttribute::Value);  // a failure is kept too
    f.now += 0.35;
  }
  EXPECT_EQ(f.applicationReads, 3);
  EXPECT_EQ(f.mirror.stats().hits, 12u);
}

TEST(TreeMirror, AChangeReportedDuringItsReadIsNotKeptAsFresh) {
  Fixture f;
  f.truth[{&b, MirroredAttribute::Value}] = AttributeValue(std::string("Good"));
  f.read(&b, MirroredAttribute::Value);  // known, so that the node exists
  f.mirror.changed(&b, "object:text-changed:insert");
  // The application answers with the old text and reports the edit while the
  // answer is on its way.
  f.duringRead = [&f] {
    f.duringRead = nullptr;
    f.mirror.changed(&b, "object:text-changed:insert");
    f.truth[{&b, MirroredAttribute::Value}] = AttributeValue(std::string("Good morning"));
  };
  EXPECT_EQ(f.text(&b, MirroredAttribute::Value), "Good");
  EXPECT_EQ(f.text(&b, MirroredAttribute::Value), "Good morning") << "the next pass reads again";
}

TEST(TreeMirror, WhatEventsMissIsReadAgainAtABoundedPace) {
  TreeMirror::Settings settings;
  settings.maxAgeSeconds = 2;
  settings.refreshesPerSecond = 10;
  settings.refreshBurst = 4;
  Fixture f(settings);
  std::vector<int> nodes(40);
  for (int& n : nodes) {
    f.truth[{&n, MirroredAttribute::ClassList}] = AttributeValue(std::string("dkjMxf"));
    f.read(&n, MirroredAttribute::ClassList);
  }
  // A class changes without any event.
  f.truth[{&nodes[7], MirroredAttribute::ClassList}] = AttributeValue(std::string("dkjMxf kssMZb"));
  int before = f.applicationReads;
  std::vector<int> readsPerPass;
  bool seen = false;
  for (int pass = 0; pass < 60 && !seen; ++pass) {
    f.now += 0.35;
    int start = f.applicationReads;
    for (int& n : nodes) seen = f.text(&n, MirroredAttribute::ClassList) == "dkjMxf kssMZb" || seen;
    readsPerPass.push_back(f.applicationReads - start);
  }
  EXPECT_TRUE(seen) << "caught by re-validation";
  for (int reads : readsPerPass) EXPECT_LE(reads, 4) << "never more than the burst in one pass";
  EXPECT_GT(f.applicationReads - before, 0);
}

TEST(TreeMirror, GoneElementsAreDroppedWithWhatIsBelowThem) {
  Fixture f;
  f.truth[{&a, MirroredAttribute::Children}] = AttributeValue(ElementList{element(&b)});
  f.truth[{&b, MirroredAttribute::Children}] = AttributeValue(ElementList{element(&c)});
  f.truth[{&c, MirroredAttribute::Value}] = AttributeValue(std::string("caption"));
  f.truth[{&d, MirroredAttribute::Value}] = AttributeValue(std::string("other"));
  for (const void* n : {(const void*)&a, (const void*)&b}) f.read(n, MirroredAttribute::Children);
  f.read(&c, MirroredAttribute::Value);
  f.read(&d, MirroredAttribute::Value);
  EXPECT_EQ(f.mirror.size(), 4u);
  f.mirror.forget(&b);
  EXPECT_EQ(f.mirror.size(), 2u);
  EXPECT_EQ(f.held[&b], 0);
  EXPECT_EQ(f.held[&c], 0);
  EXPECT_EQ(f.held[&a], 1);
  f.mirror.clear();
  for (const auto& [key, count] : f.held) EXPECT_EQ(count, 0);
}

TEST(TreeMirror, ItStaysBounded) {
  TreeMirror::Settings settings;
  settings.maxNodes = 100;
  Fixture f(settings);
  std::vector<int> nodes(1000);
  for (int& n : nodes) f.read(&n, MirroredAttribute::Role);
  EXPECT_LE(f.mirror.size(), 100u);
  int held = 0;
  for (const auto& [key, count] : f.held) held += count;
  EXPECT_EQ(held, static_cast<int>(f.mirror.size())) << "every kept node is held exactly once";
}

}  // namespace
}  // namespace quorvel::platform::linuxdesktop

namespace quorvel::platform::linuxdesktop {
namespace {

int window, tiles, tileAlice, tileBob, nameAlice, nameBob, far;

TEST(TreeMirror, ClassChangesNearTheLogicsTokensAreSeenOnTheNextPass) {
  // Meet marks the speaking tile with a class; nothing reports that change.
  TreeMirror::Settings settings;
  settings.refreshesPerSecond = 0;  // only the closer watch can see it
  settings.refreshBurst = 0;
  Fixture f(settings);
  f.mirror.setTokens({"oZRSLe", "kssMZb"});
  auto children = [&f](const void* node, ElementList list) {
    f.truth[{node, MirroredAttribute::Children}] = AttributeValue(std::move(list));
  };
  auto classes = [&f](const void* node, TextList list) {
    f.truth[{node, MirroredAttribute::ClassList}] = AttributeValue(std::move(list));
  };
  children(&window, {element(&tiles), element(&far)});
  children(&tiles, {element(&tileAlice), element(&tileBob)});
  children(&tileAlice, {element(&nameAlice)});
  children(&tileBob, {element(&nameBob)});
  classes(&tileAlice, {"dkjMxf", "kssMZb"});
  classes(&tileBob, {"dkjMxf"});
  classes(&nameAlice, {"oZRSLe"});
  classes(&nameBob, {"oZRSLe"});
  classes(&far, {"unrelated"});
  auto pass = [&f] {
    std::function<void(const void*)> walk = [&](const void* node) {
      f.read(node, MirroredAttribute::ClassList);
      auto kids = f.read(node, MirroredAttribute::Children);
      if (const auto* list = kids ? std::get_if<ElementList>(&*kids) : nullptr) {
        for (const Element& child : *list) walk(dynamic_cast<const FakeElement*>(child.get())->key());
      }
    };
    walk(&window);
    f.now += 0.35;
  };
  pass();
  pass();
  int before = f.applicationReads;
  pass();
  int steady = f.applicationReads - before;
  EXPECT_LE(steady, 7) << "only the class lists near the tokens are read again";
  EXPECT_GE(steady, 4);

  classes(&tileAlice, {"dkjMxf"});
  classes(&tileBob, {"dkjMxf", "kssMZb"});
  classes(&far, {"unrelated", "changed"});
  pass();
  auto text = [&f](const void* node) {
    auto value = f.mirror.find(node, MirroredAttribute::ClassList);
    const auto* list = value && *value ? std::get_if<TextList>(&**value) : nullptr;
    return list ? list->size() : 0u;
  };
  f.now -= 0.3;  // look right after the pass, before anything is due again
  EXPECT_EQ(text(&tileBob), 2u) << "the new speaker is seen on the next pass";
  EXPECT_EQ(text(&tileAlice), 1u);
  EXPECT_EQ(text(&far), 1u) << "far from any token, only the paced re-reads would see it";
}

}  // namespace
}  // namespace quorvel::platform::linuxdesktop
