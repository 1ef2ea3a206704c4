/*
 * Records the key events the X server delivers, over two connections: one sets up the XRecord
 * context and answers keyboard queries, the other carries the recorded data. The constructor
 * starts the recording and pumps until the server confirms it. After that, waitFor() pumps the
 * data connection, and Xlib calls onData() from inside that pump to append to the list. The list
 * therefore grows only while a caller waits, on the caller's own thread.
 */
#include "support/KeyRecorder.h"

#include "platform/linux/x11/Xlib.h"

#include <poll.h>

namespace pm::test {

KeyRecorder::KeyRecorder()
{
    m_control = XOpenDisplay(nullptr);
    m_data = XOpenDisplay(nullptr);
    int major = 0, minor = 0;
    if (!m_control || !m_data || !XRecordQueryVersion(m_control, &major, &minor))
        return;
    XRecordRange* range = XRecordAllocRange();
    range->device_events.first = x11::keyPressEvent;
    range->device_events.last = x11::keyReleaseEvent;
    XRecordClientSpec clients = XRecordAllClients;
    m_context = XRecordCreateContext(m_control, 0, &clients, 1, &range, 1);
    XFree(range);
    // Requests on separate connections have no order between them, so the server must know the
    // context before the data connection names it.
    XSync(m_control, x11::xlibFalse);
    if (!m_context
        || !XRecordEnableContextAsync(m_data, m_context, &KeyRecorder::onData, reinterpret_cast<XPointer>(this)))
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Enabling is asynchronous: returning before the start marker could lose a test's first keys.
    // After three seconds m_started stays false.
    while (!m_started && std::chrono::steady_clock::now() < deadline)
        pump(std::chrono::milliseconds(20));
}

KeyRecorder::~KeyRecorder()
{
    if (m_context) {
        XRecordDisableContext(m_control, m_context);
        XSync(m_control, x11::xlibFalse);
        XRecordFreeContext(m_control, m_context);
        XSync(m_control, x11::xlibFalse);
    }
    if (m_data)
        XCloseDisplay(m_data);
    if (m_control)
        XCloseDisplay(m_control);
}

void KeyRecorder::onData(XPointer self, XRecordInterceptData* data)
{
    auto* recorder = reinterpret_cast<KeyRecorder*>(self);
    if (data->category == XRecordStartOfData)
        recorder->m_started = true;
    // data_len counts units of four bytes, so a 32-byte xEvent needs at least 8.
    if (data->category == XRecordFromServer && data->data_len * 4 >= sizeof(xEvent)) {
        const auto* event = reinterpret_cast<const xEvent*>(data->data);
        // The top bit marks an event sent by a client: 0x82 masked gives 2, a key press.
        const int type = event->u.u.type & 0x7f;
        if (type == x11::keyPressEvent || type == x11::keyReleaseEvent)
            recorder->m_events.push_back({type == x11::keyPressEvent, event->u.u.detail,
                event->u.keyButtonPointer.state, std::chrono::steady_clock::now()});
    }
    XRecordFreeData(data);
}

bool KeyRecorder::pump(std::chrono::milliseconds timeout)
{
    // Xlib may already have read data into its own buffer, where poll() would not see it.
    XRecordProcessReplies(m_data);
    pollfd p{ConnectionNumber(m_data), POLLIN, 0};
    const bool ready = poll(&p, 1, int(timeout.count())) > 0;
    XRecordProcessReplies(m_data);
    return ready;
}

std::vector<KeyRecorder::Event> KeyRecorder::waitFor(std::size_t count, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    if (m_started) {
        while (m_events.size() < count) {
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pump(std::min(left, std::chrono::milliseconds(20)));
        }
    }
    return m_events;
}

unsigned long KeyRecorder::keysymOf(int keycode) const { return XkbKeycodeToKeysym(m_control, KeyCode(keycode), 0, 0); }

int KeyRecorder::keycodeOf(const char* keysymName) const
{
    return XKeysymToKeycode(m_control, XStringToKeysym(keysymName));
}

std::vector<int> KeyRecorder::keysDown() const
{
    // One bit per keycode: 37 is bit 5 of byte 4.
    char keys[32] = {};
    XQueryKeymap(m_control, keys);
    std::vector<int> down;
    for (int i = 0; i < 256; ++i)
        if (keys[i / 8] & (1 << (i % 8)))
            down.push_back(i);
    return down;
}

} // namespace pm::test
