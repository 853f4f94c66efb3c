// quorvel: meeting observer and dictation helper, run as a child of a host
// application and spoken to over standard input and output.

#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "dictation/scribe.h"
#include "main/arguments.h"
#include "common/version.h"
#include "platform/environment.h"
#include "observer/observer_main.h"
#include "common/vocabulary.h"
#include "platform/platform_factory.h"

namespace {

void writeStderr(const std::string& text) {
  ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
  (void)ignored;
}

}  // namespace

int main(int argc, char** argv) {
  // A host that closes our output must give a failed write, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);

  std::vector<std::string> arguments(argv, argv + argc);
  quorvel::Environment env = quorvel::currentEnvironment();
  quorvel::Vocabulary vocabulary = quorvel::loadVocabulary(env);

  quorvel::Invocation invocation = quorvel::parseArguments(arguments);
  if (std::holds_alternative<quorvel::UsageError>(invocation)) {
    writeStderr(quorvel::usageLine);
    return 1;
  }
  if (std::holds_alternative<quorvel::HelpInvocation>(invocation)) {
    std::string text = quorvel::helpText;
    ssize_t ignored = ::write(STDOUT_FILENO, text.data(), text.size());
    (void)ignored;
    return 0;
  }
  if (std::holds_alternative<quorvel::VersionInvocation>(invocation)) {
    std::string line = std::string("quorvel ") + quorvel::version + "\n";
    ssize_t ignored = ::write(STDOUT_FILENO, line.data(), line.size());
    (void)ignored;
    return 0;
  }

  if (std::string ignored = quorvel::platform::ignoredSetting(env); !ignored.empty()) {
    writeStderr("quorvel: " + ignored + "\n");
  }
  std::string error;
  auto instance = quorvel::platform::createPlatform(env, error);
  if (!instance) {
    writeStderr("quorvel: " + error + "\n");
    return 1;
  }
  quorvel::platform::Platform& platform = instance->platform();
  quorvel::addPlatformWebHosts(vocabulary, env, platform.name);
  std::string mode = std::holds_alternative<quorvel::ScribeInvocation>(invocation)
                         ? "--scribe"
                         : std::get<quorvel::ObserverArguments>(invocation).mode;
  if (std::string why = instance->unsupportedMode(mode); !why.empty()) {
    writeStderr("quorvel: " + why + "\n");
    return 1;
  }
  instance->starting(mode);

  if (std::holds_alternative<quorvel::ScribeInvocation>(invocation)) {
    int status = quorvel::Scribe::run(platform, env);
    platform.process.exit(status);
    return status;
  }
  int status = quorvel::runObserver(platform, vocabulary,
                                    std::get<quorvel::ObserverArguments>(invocation));
  platform.process.exit(status);
  return status;
}
