#include "platform/linux/sound_server_connection.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>

namespace quorvel::platform::linuxdesktop {

struct SoundServerConnection::State {
  State() : loop_(pa_mainloop_new()) {}
  ~State() {
    disconnect();
    pa_mainloop_free(loop_);
  }
  std::optional<Snapshot> snapshot();
  bool connect();
  void disconnect();
  /// Runs the loop until `done` or the time is up; false when the time ran out.
  bool iterateUntil(const std::function<bool()>& done, int timeoutMs);

  pa_mainloop* loop_;
  pa_context* context_ = nullptr;
};

namespace {

std::optional<Pid> pidProperty(const pa_proplist* properties) {
  const char* text = properties ? pa_proplist_gets(properties, PA_PROP_APPLICATION_PROCESS_ID) : nullptr;
  if (!text || !*text) return std::nullopt;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value <= 0 || value > INT_MAX) return std::nullopt;
  return static_cast<Pid>(value);
}

std::string textProperty(const pa_proplist* properties, const char* key) {
  const char* text = properties ? pa_proplist_gets(properties, key) : nullptr;
  return text ? text : "";
}

/// The three lists being collected; each list's end counts down `pending`.
struct Collect {
  SoundServerConnection::Snapshot* snapshot;
  int pending = 3;
  bool failed = false;
  void listEnded(int eol) {
    if (eol == 0) return;
    --pending;
    failed = failed || eol < 0;
  }
};

}  // namespace

SoundServerConnection::SoundServerConnection() : state_(std::make_unique<State>()) {}
SoundServerConnection::~SoundServerConnection() = default;



void SoundServerConnection::State::disconnect() {
  if (!context_) return;
  pa_context_disconnect(context_);
  pa_context_unref(context_);
  context_ = nullptr;
}

bool SoundServerConnection::State::iterateUntil(const std::function<bool()>& done, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (pa_mainloop_prepare(loop_, static_cast<int>(left.count())) < 0) return false;
    if (pa_mainloop_poll(loop_) < 0) return false;
    if (pa_mainloop_dispatch(loop_) < 0) return false;
  }
  return true;
}

bool SoundServerConnection::State::connect() {
  if (context_ && pa_context_get_state(context_) == PA_CONTEXT_READY) return true;
  disconnect();
  pa_proplist* properties = pa_proplist_new();
  pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "quorvel");
  context_ = pa_context_new_with_proplist(pa_mainloop_get_api(loop_), "quorvel", properties);
  pa_proplist_free(properties);
  if (!context_) return false;
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    disconnect();
    return false;
  }
  bool settled = false;
  pa_context_set_state_callback(
      context_,
      [](pa_context* context, void* flag) {
        pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state)) *static_cast<bool*>(flag) = true;
      },
      &settled);
  bool answered = iterateUntil([&settled] { return settled; }, 1000);
  pa_context_set_state_callback(context_, nullptr, nullptr);
  if (!answered || pa_context_get_state(context_) != PA_CONTEXT_READY) {
    disconnect();
    return false;
  }
  return true;
}

std::optional<SoundServerConnection::Snapshot> SoundServerConnection::snapshot() {
  return state_->snapshot();
}

std::optional<SoundServerConnection::Snapshot> SoundServerConnection::State::snapshot() {
  if (!connect()) return std::nullopt;
  Snapshot snapshot;
  Collect collect{&snapshot};
  pa_operation* operations[3] = {
      pa_context_get_client_info_list(
          context_,
          [](pa_context*, const pa_client_info* info, int eol, void* data) {
            auto* c = static_cast<Collect*>(data);
            if (info) {
              c->snapshot->clients.push_back({info->index, pidProperty(info->proplist),
                                              textProperty(info->proplist, PA_PROP_APPLICATION_PROCESS_BINARY),
                                              textProperty(info->proplist, PA_PROP_APPLICATION_ID),
                                              textProperty(info->proplist, PA_PROP_APPLICATION_NAME)});
            }
            c->listEnded(eol);
          },
          &collect),
      pa_context_get_source_output_info_list(
          context_,
          [](pa_context*, const pa_source_output_info* info, int eol, void* data) {
            auto* c = static_cast<Collect*>(data);
            if (info) {
              std::optional<std::uint32_t> client;
              if (info->client != PA_INVALID_INDEX) client = info->client;
              c->snapshot->streams.push_back({client, pidProperty(info->proplist), info->source, info->corked != 0,
                                              info->resample_method ? info->resample_method : ""});
            }
            c->listEnded(eol);
          },
          &collect),
      pa_context_get_source_info_list(
          context_,
          [](pa_context*, const pa_source_info* info, int eol, void* data) {
            auto* c = static_cast<Collect*>(data);
            if (info) {
              c->snapshot->sources.push_back(
                  {info->index, info->monitor_of_sink != PA_INVALID_INDEX, info->state == PA_SOURCE_RUNNING});
            }
            c->listEnded(eol);
          },
          &collect),
  };
  // Bounded: a server that stops answering (frozen, say) costs a second.
  iterateUntil([&] { return collect.pending == 0 || pa_context_get_state(context_) != PA_CONTEXT_READY; }, 1000);
  bool done = collect.pending == 0 && !collect.failed;
  for (pa_operation* operation : operations) {
    if (!operation) continue;
    if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) pa_operation_cancel(operation);
    pa_operation_unref(operation);
  }
  if (!done) {
    disconnect();  // a server that stopped answering: connect afresh next time
    return std::nullopt;
  }
  return snapshot;
}

}  // namespace quorvel::platform::linuxdesktop
