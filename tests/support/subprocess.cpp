#include "support/subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace quorvel::testing {
namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

[[noreturn]] void execChild(const Subprocess::Options& options) {
  for (const auto& [name, value] : options.env) ::setenv(name.c_str(), value.c_str(), 1);
  std::vector<char*> argv;
  for (const auto& arg : options.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

}  // namespace

Subprocess::Subprocess(const Options& options) {
  int in[2], out[2], err[2], report[2];
  if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC) ||
      ::pipe2(report, O_CLOEXEC)) {
    throw std::runtime_error("pipe failed");
  }
  if (options.behindIntermediateParent) ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::signal(SIGPIPE, SIG_DFL);
    if (!options.behindIntermediateParent) execChild(options);
    pid_t grandchild = ::fork();
    if (grandchild == 0) execChild(options);
    ssize_t ignored = ::write(report[1], &grandchild, sizeof grandchild);
    (void)ignored;
    // Keep only what an idle parent needs; it waits to be killed.
    ::close(0);
    ::close(1);
    ::close(2);
    while (true) ::pause();
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  ::close(report[1]);
  in_ = in[1];
  out_ = out[0];
  err_ = err[0];
  if (options.behindIntermediateParent) {
    intermediate_ = child;
    pid_t grandchild = -1;
    if (::read(report[0], &grandchild, sizeof grandchild) != sizeof grandchild) {
      throw std::runtime_error("no grandchild pid");
    }
    pid_ = grandchild;
  } else {
    pid_ = child;
  }
  ::close(report[0]);
}

Subprocess::~Subprocess() {
  if (!status_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    wait(5);
  }
  if (intermediate_ > 0) {
    ::kill(intermediate_, SIGKILL);
    ::waitpid(intermediate_, nullptr, 0);
  }
  for (int fd : {in_, out_, err_}) {
    if (fd >= 0) ::close(fd);
  }
}

void Subprocess::write(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(in_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void Subprocess::closeStdin() {
  if (in_ >= 0) ::close(in_);
  in_ = -1;
}

bool Subprocess::fill(int fd, std::string& buffer, double timeoutSeconds) {
  pollfd p{fd, POLLIN, 0};
  int timeoutMs = static_cast<int>(timeoutSeconds * 1000);
  if (::poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs) <= 0) return false;
  char chunk[4096];
  ssize_t n = ::read(fd, chunk, sizeof chunk);
  if (n <= 0) return false;
  buffer.append(chunk, static_cast<std::size_t>(n));
  return true;
}

void Subprocess::closeStdout() {
  if (out_ >= 0) ::close(out_);
  out_ = -1;
  outEof_ = true;
}

std::optional<std::string> Subprocess::readLine(double timeoutSeconds) {
  auto start = std::chrono::steady_clock::now();
  while (true) {
    std::size_t newline = outBuffer_.find('\n');
    if (newline != std::string::npos) {
      std::string line = outBuffer_.substr(0, newline);
      outBuffer_.erase(0, newline + 1);
      return line;
    }
    double left = timeoutSeconds - secondsSince(start);
    if (outEof_ || left <= 0) return std::nullopt;
    pollfd p{out_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
    char chunk[4096];
    ssize_t n = ::read(out_, chunk, sizeof chunk);
    if (n <= 0) {
      outEof_ = true;
      continue;
    }
    outBuffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

std::vector<std::string> Subprocess::readAllLines(double timeoutSeconds) {
  auto start = std::chrono::steady_clock::now();
  std::vector<std::string> lines;
  while (auto line = readLine(timeoutSeconds - secondsSince(start))) lines.push_back(*line);
  if (outEof_ && !outBuffer_.empty()) {
    lines.push_back(outBuffer_);  // a last line without LF shows as such
    outBuffer_.clear();
  }
  return lines;
}

std::string Subprocess::readStderr(double timeoutSeconds) {
  auto start = std::chrono::steady_clock::now();
  std::string text;
  while (secondsSince(start) < timeoutSeconds) {
    pollfd p{err_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    char chunk[4096];
    ssize_t n = ::read(err_, chunk, sizeof chunk);
    if (n <= 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  return text;
}

std::optional<int> Subprocess::wait(double timeoutSeconds) {
  if (status_) return status_;
  auto start = std::chrono::steady_clock::now();
  while (true) {
    int raw = 0;
    pid_t done = ::waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) {
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      return status_;
    }
    if (secondsSince(start) >= timeoutSeconds) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void Subprocess::signal(int signalNumber) { ::kill(pid_, signalNumber); }

void Subprocess::killIntermediateParent() {
  if (intermediate_ <= 0) return;
  ::kill(intermediate_, SIGKILL);
  ::waitpid(intermediate_, nullptr, 0);
  intermediate_ = -1;
}

std::vector<std::string> readFileLines(const std::string& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(file, line)) lines.push_back(line);
  return lines;
}

std::string temporaryPath(const std::string& stem) {
  static std::atomic<int> counter{0};
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/quorvel-" + stem + "-" + std::to_string(::getpid()) + "-" +
         std::to_string(counter++);
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream file(path);
  file << content;
}

}  // namespace quorvel::testing
