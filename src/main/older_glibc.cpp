// The portable build carries libstdc++ in it, and libstdc++ built against a
// newer glibc asks for arc4random (glibc 2.36) for std::random_device, which
// quorvel never uses. Answered here from getrandom (glibc 2.25), so that the
// binary loads on glibc 2.34 and 2.35 too.
#include <sys/random.h>

#include <cstddef>
#include <cstdint>

extern "C" std::uint32_t arc4random() {
  std::uint32_t value = 0;
  std::size_t got = 0;
  while (got < sizeof value) {
    ssize_t n = getrandom(reinterpret_cast<char*>(&value) + got, sizeof value - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  return value;
}
