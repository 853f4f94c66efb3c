// A recording client that connects a capture stream to the source named on
// its command line and keeps it corked (paused) until it is killed: the sound
// server lists it, but it captures nothing.

#include <pulse/pulseaudio.h>

#include <cstdio>

namespace {

const char* sourceName = "mic";

void onState(pa_context* context, void*) {
  if (pa_context_get_state(context) != PA_CONTEXT_READY) return;
  static const pa_sample_spec spec = {PA_SAMPLE_S16LE, 44100, 1};
  pa_stream* stream = pa_stream_new(context, "corked recording", &spec, nullptr);
  if (!stream || pa_stream_connect_record(stream, sourceName, nullptr, PA_STREAM_START_CORKED) < 0) {
    std::fprintf(stderr, "corked_recorder: cannot record\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) sourceName = argv[1];
  pa_mainloop* loop = pa_mainloop_new();
  pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "corked_recorder");
  pa_context_set_state_callback(context, onState, nullptr);
  if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return 1;
  int result = 0;
  pa_mainloop_run(loop, &result);
  return result;
}
