#include "platform/linux/atspi/value_pool.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace quorvel::platform::linuxdesktop {
namespace {

class Named : public ElementObject {
 public:
  explicit Named(int name) : name_(name) {}
  bool sameElement(const ElementObject& other) const override {
    auto* o = dynamic_cast<const Named*>(&other);
    return o && o->name_ == name_;
  }
  std::size_t identityHash() const override { return static_cast<std::size_t>(name_); }

 private:
  int name_;
};

Element named(int name) { return Element(std::make_shared<Named>(name)); }

TEST(ValuePool, EqualValuesShareOneCopyAndDifferentOnesDoNot) {
  struct Case {
    const char* what;
    AttributeValue a, b;
    bool shared;
  };
  const Case cases[] = {
      {"the same role", std::string("AXGroup"), std::string("AXGroup"), true},
      {"two roles", std::string("AXGroup"), std::string("AXButton"), false},
      {"the same class list", TextList{"a", "b"}, TextList{"a", "b"}, true},
      {"class lists in another order", TextList{"a", "b"}, TextList{"b", "a"}, false},
      {"an empty id and an empty children list", std::string(), ElementList{}, false},
      {"two leaves' children", ElementList{}, ElementList{}, true},
      // Children lists are each their parent's own: not looked up.
      {"the same children through other handles", ElementList{named(1), named(2)}, ElementList{named(1), named(2)},
       false},
      {"the same document through other handles", named(1), named(1), true},
      {"a text and an address of the same characters", std::string("x"), Address{"x"}, false},
      {"equal frames", Size{10, 20}, Size{10, 20}, true},
      {"true and false", true, false, false},
  };
  for (const Case& c : cases) {
    ValuePool pool;
    ValuePool::Id a = pool.intern(c.a);
    ValuePool::Id b = pool.intern(c.b);
    EXPECT_EQ(a == b, c.shared) << c.what;
    EXPECT_EQ(pool.size(), c.shared ? 2u : 3u) << c.what;  // with the failed read
    EXPECT_TRUE(sameValue(pool.value(a), c.a)) << c.what;
    EXPECT_TRUE(sameValue(pool.value(b), c.b)) << c.what;
  }
}

TEST(ValuePool, AFailedReadIsNoneAndNeverFreed) {
  ValuePool pool;
  EXPECT_EQ(pool.intern(std::nullopt), ValuePool::none);
  pool.release(ValuePool::none);
  pool.release(ValuePool::none);
  EXPECT_FALSE(pool.value(ValuePool::none).has_value());
  EXPECT_EQ(pool.size(), 1u);
}

TEST(ValuePool, TheLastReleaseFreesAValue) {
  ValuePool pool;
  ValuePool::Id list = pool.intern(TextList{"a", "b"});
  EXPECT_EQ(pool.intern(TextList{"a", "b"}), list);
  pool.release(list);
  ASSERT_TRUE(pool.value(list).has_value());  // still used once
  pool.release(list);
  EXPECT_EQ(pool.size(), 1u);
  EXPECT_FALSE(pool.value(list).has_value());
  // The freed slot is taken by the next value, and the old one is not found again.
  ValuePool::Id role = pool.intern(std::string("AXGroup"));
  EXPECT_EQ(role, list);
  ValuePool::Id again = pool.intern(TextList{"a", "b"});
  EXPECT_NE(again, role);
  pool.release(again);
  pool.release(again);  // more releases than uses change nothing
  EXPECT_EQ(pool.size(), 2u);
  EXPECT_EQ(std::get<std::string>(*pool.value(role)), "AXGroup");
}

TEST(ValuePool, AValueStaysWhereItIsWhileOthersAreAdded) {
  ValuePool pool;
  ValuePool::Id first = pool.intern(std::string("first"));
  const std::optional<AttributeValue>* where = &pool.value(first);
  for (int i = 0; i < 10000; ++i) pool.intern(std::to_string(i));
  EXPECT_EQ(where, &pool.value(first));
  EXPECT_EQ(std::get<std::string>(**where), "first");
}

}  // namespace
}  // namespace quorvel::platform::linuxdesktop
