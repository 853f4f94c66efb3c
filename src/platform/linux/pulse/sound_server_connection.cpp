#include "platform/linux/sound_server_connection.h"

#include "platform/linux/pulse/pulse_library.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>

namespace quorvel::platform::linuxdesktop {

struct SoundServerConnection::State {
  ~State() {
    disconnect();
    if (loop_) pa_->mainloop_free(loop_);
  }
  std::optional<Snapshot> snapshot();
  bool connect();
  void disconnect();
  /// Runs the loop until `done` or the time is up; false when the time ran out.
  bool iterateUntil(const std::function<bool()>& done, int timeoutMs);

  std::unique_ptr<PulseLibrary> pa_;  // loaded at the first connection
  bool libraryTried_ = false;
  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
};

namespace {

std::optional<Pid> pidProperty(const PulseLibrary& pa, const pa_proplist* properties) {
  const char* text = properties ? pa.proplist_gets(properties, PA_PROP_APPLICATION_PROCESS_ID) : nullptr;
  if (!text || !*text) return std::nullopt;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value <= 0 || value > INT_MAX) return std::nullopt;
  return static_cast<Pid>(value);
}

std::string textProperty(const PulseLibrary& pa, const pa_proplist* properties, const char* key) {
  const char* text = properties ? pa.proplist_gets(properties, key) : nullptr;
  return text ? text : "";
}

/// The three lists being collected; each list's end counts down `pending`.
struct Collect {
  const PulseLibrary& pa;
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
  pa_->context_disconnect(context_);
  pa_->context_unref(context_);
  context_ = nullptr;
}

bool SoundServerConnection::State::iterateUntil(const std::function<bool()>& done, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (pa_->mainloop_prepare(loop_, static_cast<int>(left.count())) < 0) return false;
    if (pa_->mainloop_poll(loop_) < 0) return false;
    if (pa_->mainloop_dispatch(loop_) < 0) return false;
  }
  return true;
}

bool SoundServerConnection::State::connect() {
  if (!libraryTried_) {  // once: a missing library stays missing
    libraryTried_ = true;
    pa_ = PulseLibrary::load();
    if (pa_) loop_ = pa_->mainloop_new();
  }
  if (!loop_) return false;
  if (context_ && pa_->context_get_state(context_) == PA_CONTEXT_READY) return true;
  disconnect();
  pa_proplist* properties = pa_->proplist_new();
  pa_->proplist_sets(properties, PA_PROP_APPLICATION_NAME, "quorvel");
  context_ = pa_->context_new_with_proplist(pa_->mainloop_get_api(loop_), "quorvel", properties);
  pa_->proplist_free(properties);
  if (!context_) return false;
  if (pa_->context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    disconnect();
    return false;
  }
  struct Settling {
    const PulseLibrary& pa;
    bool settled = false;
  } settling{*pa_};
  pa_->context_set_state_callback(
      context_,
      [](pa_context* context, void* data) {
        auto* s = static_cast<Settling*>(data);
        pa_context_state_t state = s->pa.context_get_state(context);
        if (state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state)) s->settled = true;
      },
      &settling);
  bool answered = iterateUntil([&settling] { return settling.settled; }, 1000);
  pa_->context_set_state_callback(context_, nullptr, nullptr);
  if (!answered || pa_->context_get_state(context_) != PA_CONTEXT_READY) {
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
  Collect collect{*pa_, &snapshot};
  pa_operation* operations[3] = {
      pa_->context_get_client_info_list(
          context_,
          [](pa_context*, const pa_client_info* info, int eol, void* data) {
            auto* c = static_cast<Collect*>(data);
            if (info) {
              c->snapshot->clients.push_back({info->index, pidProperty(c->pa, info->proplist),
                                              textProperty(c->pa, info->proplist, PA_PROP_APPLICATION_PROCESS_BINARY),
                                              textProperty(c->pa, info->proplist, PA_PROP_APPLICATION_ID),
                                              textProperty(c->pa, info->proplist, PA_PROP_APPLICATION_NAME)});
            }
            c->listEnded(eol);
          },
          &collect),
      pa_->context_get_source_output_info_list(
          context_,
          [](pa_context*, const pa_source_output_info* info, int eol, void* data) {
            auto* c = static_cast<Collect*>(data);
            if (info) {
              std::optional<std::uint32_t> client;
              if (info->client != PA_INVALID_INDEX) client = info->client;
              c->snapshot->streams.push_back({client, pidProperty(c->pa, info->proplist), info->source, info->corked != 0,
                                              info->resample_method ? info->resample_method : ""});
            }
            c->listEnded(eol);
          },
          &collect),
      pa_->context_get_source_info_list(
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
  iterateUntil([&] { return collect.pending == 0 || pa_->context_get_state(context_) != PA_CONTEXT_READY; }, 1000);
  bool done = collect.pending == 0 && !collect.failed;
  for (pa_operation* operation : operations) {
    if (!operation) continue;
    if (pa_->operation_get_state(operation) == PA_OPERATION_RUNNING) pa_->operation_cancel(operation);
    pa_->operation_unref(operation);
  }
  if (!done) {
    disconnect();  // a server that stopped answering: connect afresh next time
    return std::nullopt;
  }
  return snapshot;
}

}  // namespace quorvel::platform::linuxdesktop
