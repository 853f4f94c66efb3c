#include "platform/linux/sway_ipc.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace quorvel::platform::linuxdesktop {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char magic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr std::uint32_t getTree = 4;
constexpr std::size_t headerSize = sizeof magic + 2 * sizeof(std::uint32_t);
// A desktop's tree is tens of kilobytes.
constexpr std::uint32_t maxAnswer = 8u << 20;

struct FileDescriptor {
  int fd = -1;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

bool waitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready > 0) return true;  // the next send or receive tells what came
    if (ready < 0 && errno != EINTR) return false;
  }
}

bool sendAll(int fd, const char* data, std::size_t size, Clock::time_point deadline) {
  while (size > 0) {
    ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
    if (sent > 0) {
      data += sent;
      size -= static_cast<std::size_t>(sent);
    } else if (sent < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!waitFor(fd, POLLOUT, deadline)) return false;
    } else {
      return false;
    }
  }
  return true;
}

bool receiveAll(int fd, char* data, std::size_t size, Clock::time_point deadline) {
  while (size > 0) {
    ssize_t got = ::recv(fd, data, size, 0);
    if (got > 0) {
      data += got;
      size -= static_cast<std::size_t>(got);
    } else if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!waitFor(fd, POLLIN, deadline)) return false;
    } else {
      return false;  // closed, or failed
    }
  }
  return true;
}

// Positions from a socket someone else serves could place anything anywhere.
bool servedByUs(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return false;
  return peer.uid == ::getuid();
}

}  // namespace

std::optional<nlohmann::json> askSwayTree(const std::string& socketPath, std::chrono::milliseconds timeout) {
  sockaddr_un address{};
  if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path) return std::nullopt;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
  FileDescriptor socket{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
  if (socket.fd < 0) return std::nullopt;
  // A local socket connects at once or not at all (EAGAIN: its queue is full).
  if (::connect(socket.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return std::nullopt;
  if (!servedByUs(socket.fd)) return std::nullopt;

  Clock::time_point deadline = Clock::now() + timeout;
  char header[headerSize];
  std::memcpy(header, magic, sizeof magic);
  std::uint32_t lengthAndType[2] = {0, getTree};
  std::memcpy(header + sizeof magic, lengthAndType, sizeof lengthAndType);
  if (!sendAll(socket.fd, header, sizeof header, deadline)) return std::nullopt;

  if (!receiveAll(socket.fd, header, sizeof header, deadline)) return std::nullopt;
  if (std::memcmp(header, magic, sizeof magic) != 0) return std::nullopt;
  std::memcpy(lengthAndType, header + sizeof magic, sizeof lengthAndType);
  if (lengthAndType[1] != getTree || lengthAndType[0] > maxAnswer) return std::nullopt;
  std::string answer(lengthAndType[0], '\0');
  if (!receiveAll(socket.fd, answer.data(), answer.size(), deadline)) return std::nullopt;
  nlohmann::json tree = nlohmann::json::parse(answer, nullptr, /*allow_exceptions=*/false);
  if (!tree.is_object()) return std::nullopt;
  return tree;
}

}  // namespace quorvel::platform::linuxdesktop
