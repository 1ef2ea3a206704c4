// A level meter the way desktop mixers make one: a record stream with the
// peak-detect flag at a low rate, kept open until the process is ended.
//   pm_peak_meter SOURCE [APPLICATION_ID]

#include <cstdio>
#include <pulse/pulseaudio.h>

namespace {

// Set in main before the loop runs, since the state callback reads it when the connection is
// ready.
const char* g_source = nullptr;

void onState(pa_context* c, void*)
{
    // Called on every state change; a stream can be made only once the context is ready.
    if (pa_context_get_state(c) != PA_CONTEXT_READY)
        return;
    // 25 mono floats a second, so with peak detection each value is the peak of 40 ms of sound.
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, 25, 1};
    pa_stream* s = pa_stream_new(c, "Level meter", &spec, nullptr);
    pa_buffer_attr attr{};
    // The largest value leaves the maximum length to the server, while the fragment size asks for
    // one sample at a time.
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.fragsize = sizeof(float);
    pa_stream_set_read_callback(
        s,
        [](pa_stream* st, size_t, void*) {
            const void* data = nullptr;
            size_t n = 0;
            // A hole has a length but no data and must still be dropped; an empty buffer must not
            // be.
            if (pa_stream_peek(st, &data, &n) == 0 && n > 0)
                pa_stream_drop(st);
        },
        nullptr);
    pa_stream_connect_record(s, g_source, &attr,
        static_cast<pa_stream_flags_t>(PA_STREAM_DONT_MOVE | PA_STREAM_PEAK_DETECT | PA_STREAM_ADJUST_LATENCY));
    // Flushed because stdout to a pipe is block buffered and the process does not exit by itself
    // to flush it.
    std::puts("ready");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    g_source = argv[1];
    pa_mainloop* loop = pa_mainloop_new();
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Level meter");
    if (argc > 2)
        pa_proplist_sets(props, PA_PROP_APPLICATION_ID, argv[2]);
    pa_context* c = pa_context_new_with_proplist(pa_mainloop_get_api(loop), "Level meter", props);
    pa_context_set_state_callback(c, &onState, nullptr);
    if (pa_context_connect(c, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return 1;
    int result = 0;
    pa_mainloop_run(loop, &result);
    return result;
}
