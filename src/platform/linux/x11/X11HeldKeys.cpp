#include "platform/linux/x11/X11HeldKeys.h"

#include "base/AppLog.h"
#include "platform/linux/x11/X11Connection.h"
#include "platform/linux/x11/X11KeyInjector.h"
#include "platform/linux/x11/Xlib.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <vector>

namespace pm::x11 {
namespace {

constexpr int releaseAttempts = 3;

const Logger& keyboardLog()
{
    static const Logger logger(QString::fromLatin1(appLog::subsystem), QStringLiteral("keyboard"));
    return logger;
}

// The keys this process holds down through XTest, counted per keycode as
// several injectors may hold the same key.
std::array<std::atomic<int>, 256> g_held{};
// The crash handlers' own connection (its socket) and XTest's request code.
std::atomic<int> g_crashSocket{-1};
std::atomic<int> g_xtestOpcode{0};

// An XTestFakeInput request as the XTEST protocol lays it out, in the byte
// order of our connection (the client's own).
struct FakeInputRequest {
    std::uint8_t major = 0;
    std::uint8_t minor = 2; // X_XTestFakeInput
    std::uint16_t length = 9; // in 4-byte units
    std::uint8_t type = 0;
    std::uint8_t detail = 0;
    std::uint16_t pad0 = 0;
    std::uint32_t time = 0; // CurrentTime
    std::uint32_t root = 0;
    std::uint8_t pad1[19] = {};
    std::uint8_t deviceId = 0;
};
static_assert(sizeof(FakeInputRequest) == 36);

// Opened with the first injector and kept until the process ends: written
// to only by releaseHeldKeysOnCrash(), so no request of Xlib's can be half
// sent on it when a crash comes.
void prepareCrashConnection()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Connection* connection = Connection::open().release();
        if (!connection)
            return;
        int opcode = 0, event = 0, error = 0;
        if (!XQueryExtension(connection->display(), "XTEST", &opcode, &event, &error))
            return;
        g_xtestOpcode.store(opcode);
        g_crashSocket.store(ConnectionNumber(connection->display()));
    });
}

bool isXTestDevice(Display* display, const XIDeviceInfo& device)
{
    const Atom property = XInternAtom(display, "XTEST Device", x11::xlibTrue);
    if (property != noneId) {
        Atom type = noneId;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const bool read = XIGetProperty(display, device.deviceid, property, 0, 1, x11::xlibFalse, AnyPropertyType,
                              &type, &format, &items, &after, &data)
            == x11::success;
        const bool set = read && format == 8 && items > 0 && data[0] != 0;
        if (data)
            XFree(data);
        if (read && type != noneId)
            return set;
    }
    return QString::fromUtf8(device.name).endsWith(QLatin1String("XTEST keyboard"));
}

// The slave keyboard that XTest posts this client's key events through: the
// XTest device of the master keyboard paired with the client's pointer.
std::optional<int> xtestKeyboard(Connection& connection)
{
    Display* display = connection.display();
    int opcode = 0, event = 0, error = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error))
        return std::nullopt;
    int major = 2, minor = 0;
    if (XIQueryVersion(display, &major, &minor) != x11::success)
        return std::nullopt;
    ErrorTrap trap(connection);
    int pointer = 0;
    if (!XIGetClientPointer(display, noneId, &pointer))
        pointer = 0; // none chosen: the server takes the first master pointer
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
    if (!devices)
        return std::nullopt;
    int masterKeyboard = -1;
    for (int i = 0; i < count && masterKeyboard < 0; ++i) {
        if (devices[i].use == XIMasterPointer && (pointer == 0 || devices[i].deviceid == pointer))
            masterKeyboard = devices[i].attachment;
    }
    std::optional<int> found;
    for (int i = 0; i < count && !found; ++i) {
        if (devices[i].use == XISlaveKeyboard && devices[i].attachment == masterKeyboard
            && isXTestDevice(display, devices[i]))
            found = devices[i].deviceid;
    }
    XIFreeDeviceInfo(devices);
    return trap.sync().isEmpty() ? found : std::nullopt;
}

// The keycodes a device holds down (the device's own state, not its
// master's); none when the server would not tell.
std::optional<std::vector<int>> keysDownOn(Connection& connection, int deviceId)
{
    Display* display = connection.display();
    ErrorTrap trap(connection);
    XDevice* device = XOpenDevice(display, XID(deviceId));
    if (!device)
        return std::nullopt;
    std::vector<int> down;
    if (XDeviceState* state = XQueryDeviceState(display, device)) {
        auto* item = reinterpret_cast<char*>(state->data);
        for (int i = 0; i < state->num_classes; ++i) {
            auto* c = reinterpret_cast<XInputClass*>(item);
            if (c->c_class == xiKeyClass) {
                auto* keys = reinterpret_cast<XKeyState*>(c);
                for (int code = 0; code < keys->num_keys && code < 256; ++code) {
                    if (keys->keys[code / 8] & (1 << (code % 8)))
                        down.push_back(code);
                }
            }
            item += c->length;
        }
        XFreeDeviceState(state);
    }
    XCloseDevice(display, device);
    if (!trap.sync().isEmpty())
        return std::nullopt;
    return down;
}

// Keys that a killed run left held stay down for every program until the
// user presses them; only XTest's own device is asked, so what the user
// holds on a real keyboard is never released.
void releaseKeysLeftHeld(Connection& connection)
{
    const std::optional<int> device = xtestKeyboard(connection);
    if (!device)
        return;
    std::optional<std::vector<int>> down = keysDownOn(connection, *device);
    if (!down || down->empty())
        return;
    const int found = int(down->size());
    // The server has taken in the releases when the sync returns, so a key
    // still down on a second look was not released.
    for (int attempt = 0; attempt < releaseAttempts && down && !down->empty(); ++attempt) {
        ErrorTrap trap(connection);
        for (int code : *down)
            XTestFakeKeyEvent(connection.display(), unsigned(code), x11::xlibFalse, CurrentTime);
        trap.sync();
        down = keysDownOn(connection, *device);
    }
    if (down && down->empty())
        keyboardLog().notice(QStringLiteral("Released %1 keys left held by an earlier run"), {pub(found)});
    else
        keyboardLog().error(
            QStringLiteral("Keys left held by an earlier run may still be down (%1 found)"), {pub(found)});
}

bool sendAll(int socket, const char* data, std::size_t length)
{
    while (length > 0) {
        const ssize_t n = send(socket, data, length, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= std::size_t(n);
    }
    return true;
}

long long monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1'000'000;
}

// Reads what the server sends, 32-byte events and errors (generic events
// longer), until a reply comes or a second has passed.
void awaitReply(int socket)
{
    constexpr long long limitMs = 1000;
    const long long deadline = monotonicMs() + limitMs;
    std::uint8_t buffer[4096];
    std::size_t have = 0;
    for (;;) {
        while (have >= 32) {
            if (buffer[0] == 1)
                return; // the reply
            std::size_t size = 32;
            if (buffer[0] == 35) { // GenericEvent: 4-byte units beyond the 32
                std::uint32_t extra = 0;
                std::memcpy(&extra, buffer + 4, sizeof extra);
                size += std::size_t(extra) * 4;
            }
            if (size > have) {
                if (size > sizeof buffer)
                    return;
                break;
            }
            std::memmove(buffer, buffer + size, have - size);
            have -= size;
        }
        const long long left = deadline - monotonicMs();
        if (left <= 0)
            return;
        pollfd p{socket, POLLIN, 0};
        const int ready = poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return;
        const ssize_t n = recv(socket, buffer + have, sizeof buffer - have, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        have += std::size_t(n);
    }
}

} // namespace

void noteKeyHeld(int keycode, bool down)
{
    if (keycode < 0 || keycode >= int(g_held.size()))
        return;
    std::atomic<int>& count = g_held[std::size_t(keycode)];
    if (down)
        count.fetch_add(1);
    else if (count.fetch_sub(1) <= 0)
        count.fetch_add(1); // never below zero
}

void takeOverXTestKeyboard(Connection& connection)
{
    prepareCrashConnection();
    static std::once_flag atLaunch;
    std::call_once(atLaunch, [&connection] { releaseKeysLeftHeld(connection); });
}

void releaseHeldKeysOnCrash()
{
    const int socket = g_crashSocket.load();
    const int opcode = g_xtestOpcode.load();
    if (socket < 0 || opcode == 0)
        return;
    static FakeInputRequest requests[256]; // no allocation in a crashing process
    std::size_t count = 0;
    for (std::size_t code = 8; code < g_held.size(); ++code) {
        if (g_held[code].load() <= 0)
            continue;
        FakeInputRequest& r = requests[count++];
        r = FakeInputRequest{};
        r.major = std::uint8_t(opcode);
        r.type = std::uint8_t(keyReleaseEvent);
        r.detail = std::uint8_t(code);
    }
    if (count == 0)
        return;
    // Whatever the server sent before (a MappingNotify goes to every client)
    // is not the answer waited for below.
    char scratch[4096];
    while (recv(socket, scratch, sizeof scratch, MSG_DONTWAIT) > 0) {}
    if (!sendAll(socket, reinterpret_cast<const char*>(requests), count * sizeof(FakeInputRequest)))
        return;
    // The server drops what it has not read yet of a client that has gone:
    // the process lives on until the answer to a later request shows the
    // releases were taken.
    const std::uint8_t getInputFocus[4] = {43, 0, 1, 0};
    if (sendAll(socket, reinterpret_cast<const char*>(getInputFocus), sizeof getInputFocus))
        awaitReply(socket);
}

} // namespace pm::x11
