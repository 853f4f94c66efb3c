#include "dictation/event_channel.h"

namespace quorvel::Scribe {

void EventChannel::send(std::string_view event, nlohmann::json fields) {
  if (!fields.is_object()) fields = nlohmann::json::object();
  fields["event"] = event;
  // Text another program handed over that is not UTF-8 is sent with U+FFFD
  // in its place, never dropped: a host may be waiting for this reply.
  std::string line = fields.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  line += '\n';
  platform::StandardStreams& streams = platform_.streams;
  output_->async([&streams, line = std::move(line)] { streams.writeOut(line); });
}

void EventChannel::log(std::string_view message) {
  std::string line = "scribe: ";
  line.append(message).append("\n");
  platform_.streams.writeErr(line);
}

void EventChannel::exitCleanly() {
  exiting_ = true;
  output_->sync([] {});
  platform_.process.exit(0);
}

}  // namespace quorvel::Scribe
