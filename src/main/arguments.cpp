#include "main/arguments.h"

namespace quorvel {

Invocation parseArguments(const std::vector<std::string>& arguments) {
  if (arguments.size() == 2 && arguments[1] == "--scribe") return ScribeInvocation{};
  // For people and packaging; no host passes it, so the protocol is untouched.
  if (arguments.size() == 2 && arguments[1] == "--version") return VersionInvocation{};
  if (arguments.size() == 2 && (arguments[1] == "--help" || arguments[1] == "-h")) return HelpInvocation{};
  if (arguments.size() != 4) return UsageError{};
  const std::string& mode = arguments[3];
  if (mode != "live" && mode != "dump" && mode != "list" && mode != "mic") return UsageError{};
  return ObserverArguments{arguments[1], arguments[2], mode};
}

}  // namespace quorvel
