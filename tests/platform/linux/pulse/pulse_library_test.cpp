#include "platform/linux/pulse/pulse_library.h"

#include <gtest/gtest.h>

namespace quorvel::platform::linuxdesktop {
namespace {

TEST(PulseLibrary, LoadsTheInstalledLibraryWithEveryFunction) {
  std::unique_ptr<PulseLibrary> pa = PulseLibrary::load();
  ASSERT_NE(pa, nullptr);
  pa_mainloop* loop = pa->mainloop_new();
  ASSERT_NE(loop, nullptr);
  EXPECT_NE(pa->mainloop_get_api(loop), nullptr);
  pa->mainloop_free(loop);
}

TEST(PulseLibrary, AMissingOrForeignLibraryIsNoLibrary) {
  EXPECT_EQ(PulseLibrary::load("libquorvel-not-installed.so.0"), nullptr);
  EXPECT_EQ(PulseLibrary::load("libz.so.1"), nullptr);  // loads, but has none of the functions
}

}  // namespace
}  // namespace quorvel::platform::linuxdesktop
