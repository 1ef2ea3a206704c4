/*
 * Types keys by posing as a keyboard of its own, made through the kernel's uinput node, below
 * whatever display server runs. An injector starts without a device; the first press, release,
 * flush or code check goes through open(), which declares the keys, creates the device and keeps
 * its descriptor for later calls. Each key change is then a single write to that descriptor. Key
 * names are turned into evdev codes by a fixed table that needs no device. Failures come back as
 * text naming the node, with errno put into words.
 */
#include "platform/linux/uinput/UInputKeyInjector.h"

#include "platform/linux/keys/KeyWays.h"

#include <QHash>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace pm::uinput {
namespace {

// Keysym names of the chords the system posts, by the evdev code that XKB's
// evdev keycodes give them; uinput has no keyboard layout to ask.
const QHash<QString, int>& keysymCodes()
{
    // Built once, on first use, and shared from then on. Lookups are case-sensitive: "a" is in the
    // table and "A" is not, so a capital has to be asked for as Shift with the small letter.
    static const QHash<QString, int> table = [] {
        QHash<QString, int> t{{"Print", KEY_SYSRQ}, {"Super_L", KEY_LEFTMETA}, {"Super_R", KEY_RIGHTMETA},
            {"Control_L", KEY_LEFTCTRL}, {"Control_R", KEY_RIGHTCTRL}, {"Alt_L", KEY_LEFTALT}, {"Alt_R", KEY_RIGHTALT},
            {"Shift_L", KEY_LEFTSHIFT}, {"Shift_R", KEY_RIGHTSHIFT}, {"Escape", KEY_ESC}, {"Delete", KEY_DELETE},
            {"BackSpace", KEY_BACKSPACE}, {"Return", KEY_ENTER}, {"Tab", KEY_TAB}, {"space", KEY_SPACE},
            {"Home", KEY_HOME}, {"End", KEY_END}, {"Left", KEY_LEFT}, {"Right", KEY_RIGHT}, {"Up", KEY_UP},
            {"Down", KEY_DOWN}, {"Page_Up", KEY_PAGEUP}, {"Page_Down", KEY_PAGEDOWN}, {"Insert", KEY_INSERT},
            {"period", KEY_DOT}, {"comma", KEY_COMMA}, {"grave", KEY_GRAVE}, {"minus", KEY_MINUS}, {"equal", KEY_EQUAL},
            {"slash", KEY_SLASH}, {"XF86AudioPlay", KEY_PLAYPAUSE}, {"XF86AudioNext", KEY_NEXTSONG},
            {"XF86AudioPrev", KEY_PREVIOUSSONG}, {"XF86AudioStop", KEY_STOPCD}, {"XF86AudioMute", KEY_MUTE},
            {"XF86AudioRaiseVolume", KEY_VOLUMEUP}, {"XF86AudioLowerVolume", KEY_VOLUMEDOWN},
            {"XF86AudioMicMute", KEY_MICMUTE}, {"XF86MonBrightnessUp", KEY_BRIGHTNESSUP},
            {"XF86MonBrightnessDown", KEY_BRIGHTNESSDOWN}, {"XF86ScreenSaver", KEY_SCREENLOCK},
            {"XF86PowerOff", KEY_POWER}, {"XF86Sleep", KEY_SLEEP}};
        // Evdev numbers keys by their place on the keyboard, so codes run on within a letter row
        // but not in the alphabet. Each row is therefore counted from its first key: "e" is at
        // index 2, which gives KEY_Q + 2 = 16 + 2 = 18, KEY_E.
        const char* letters = "qwertyuiop";
        for (int i = 0; letters[i]; ++i)
            t.insert(QString(QChar(letters[i])), KEY_Q + i);
        letters = "asdfghjkl";
        for (int i = 0; letters[i]; ++i)
            t.insert(QString(QChar(letters[i])), KEY_A + i);
        letters = "zxcvbnm";
        for (int i = 0; letters[i]; ++i)
            t.insert(QString(QChar(letters[i])), KEY_Z + i);
        // KEY_1 is 2, so "9" becomes 2 + 9 - 1 = 10. Zero sits after nine at 11; run through this
        // formula it would give 1, which is Escape, so it has its own line.
        for (int i = 1; i <= 9; ++i)
            t.insert(QString::number(i), KEY_1 + i - 1);
        t.insert(QStringLiteral("0"), KEY_0);
        for (int i = 1; i <= 10; ++i)
            t.insert(QStringLiteral("F%1").arg(i), KEY_F1 + i - 1);
        // F1 to F10 are codes 59 to 68, but F11 and F12 are 87 and 88, so the loop cannot reach
        // them.
        t.insert(QStringLiteral("F11"), KEY_F11);
        t.insert(QStringLiteral("F12"), KEY_F12);
        return t;
    }();
    return table;
}

// Owns the descriptor of one virtual keyboard. m_fd is -1 until open() has succeeded completely,
// so a value of 0 or more means a device that can take events.
class UInputKeyInjector final : public KeyInjector {
public:
    explicit UInputKeyInjector(QString path) : m_path(std::move(path)) {}
    ~UInputKeyInjector() override
    {
        if (m_fd >= 0) {
            ioctl(m_fd, UI_DEV_DESTROY);
            close(m_fd);
        }
    }

    // An open device counts whatever the node's permissions are now, since they are checked when
    // it is opened. Before that this asks about access and creates nothing.
    bool canPostEvents() override { return m_fd >= 0 || isWritable(m_path); }

    QString unavailableReason() override
    {
        if (canPostEvents())
            return {};
        return QStringLiteral("%1 is not writable for you, so keys cannot be typed. %2")
            .arg(m_path, keys::uinputAdvice());
    }

    QString unavailableBrief() override
    {
        return canPostEvents() ? QString() : QStringLiteral("No access to %1").arg(m_path);
    }

    QString way() override { return QStringLiteral("the kernel's uinput device (%1)").arg(m_path); }

    Result<int> codeForKeysym(const QString& name) override { return evdevCodeForKeysym(name); }

    // Makes the device as well as checking the range, so a success leaves the keyboard ready and
    // the first press does not have to wait for it.
    Status checkCode(int evdevCode) override
    {
        if (evdevCode <= 0 || evdevCode > KEY_MAX)
            return failed(QStringLiteral("Key %1 is outside the key range").arg(evdevCode));
        return open();
    }

    Status press(int evdevCode) override { return send(evdevCode, 1); }
    Status release(int evdevCode) override { return send(evdevCode, 0); }
    // send() writes straight to the kernel and holds nothing back, so there is nothing to push out
    // here; without a device yet, this makes it.
    Status flush() override { return m_fd >= 0 ? succeeded() : open(); }

    // Does nothing once the device exists. After a failure m_fd is still -1, so the next call
    // tries again from the start. The call that makes the device blocks its thread for the wait at
    // the end.
    Status open()
    {
        if (m_fd >= 0)
            return succeeded();
        const int fd = ::open(m_path.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return failed(openFailure(m_path, errno));
        // Event types and keys have to be declared before UI_DEV_CREATE, which fixes them; the
        // kernel drops events for keys the device did not declare. The first failing call turns ok
        // false and the rest are skipped, so errno still belongs to that call further down.
        bool ok = ioctl(fd, UI_SET_EVBIT, EV_KEY) == 0 && ioctl(fd, UI_SET_EVBIT, EV_SYN) == 0;
        for (int code = 1; ok && code < 256; ++code)
            ok = ioctl(fd, UI_SET_KEYBIT, code) == 0;
        uinput_setup setup{};
        setup.id.bustype = BUS_VIRTUAL;
        setup.id.vendor = 0x1;
        setup.id.product = 0x1;
        std::strncpy(setup.name, "Parlomatic virtual keyboard", UINPUT_MAX_NAME_SIZE - 1);
        ok = ok && ioctl(fd, UI_DEV_SETUP, &setup) == 0 && ioctl(fd, UI_DEV_CREATE) == 0;
        if (!ok) {
            // The text is taken before close(), which may overwrite errno.
            const QString why = QString::fromLocal8Bit(strerror(errno));
            close(fd);
            return failed(QStringLiteral("%1 made no virtual keyboard (%2): it is not the kernel's uinput device")
                              .arg(m_path, why));
        }
        m_fd = fd;
        // The device ends with the descriptor, also when the process is
        // killed, and the kernel releases every key it held as it goes: a
        // crash leaves nothing pressed.
        // The compositor and libinput pick up a new device asynchronously;
        // events sent before that are lost.
        QThread::msleep(200);
        return succeeded();
    }

private:
    // Posts one key change, 1 for down and 0 for up, making the device first if needed.
    Status send(int code, int value)
    {
        if (Status s = open(); !s)
            return s;
        // The key event and its SYN_REPORT go in one write: readers act on a change when the
        // report closes it. The zeroed timestamps are fine, as the kernel stamps the events
        // itself.
        input_event events[2]{};
        events[0].type = EV_KEY;
        events[0].code = static_cast<__u16>(code);
        events[0].value = value;
        events[1].type = EV_SYN;
        events[1].code = SYN_REPORT;
        if (::write(m_fd, events, sizeof events) != static_cast<ssize_t>(sizeof events)) {
            return failed(QStringLiteral("Writing key %1 to %2 failed: %3")
                              .arg(code)
                              .arg(m_path, QString::fromLocal8Bit(strerror(errno))));
        }
        return succeeded();
    }

    QString m_path;
    int m_fd = -1;
};

} // namespace

Result<int> evdevCodeForKeysym(const QString& name)
{
    const auto it = keysymCodes().constFind(name);
    if (it == keysymCodes().constEnd())
        return Result<int>::failure(QStringLiteral("Unknown key name \"%1\"").arg(name));
    return *it;
}

// Sorts the errno by what the user can do about it: a missing node or driver, a lack of
// permission, or anything else with the system's own text.
QString openFailure(const QString& path, int error)
{
    const QString text = QString::fromLocal8Bit(strerror(error));
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return QStringLiteral("%1 does not exist (%2): the uinput kernel module is not loaded").arg(path, text);
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("%1 is not writable for you (%2)").arg(path, text);
    default:
        return QStringLiteral("%1 cannot be opened (%2)").arg(path, text);
    }
}

// `why` is written only on failure. Success comes after open()'s wait, so the caller's thread is
// held up here and not at the first key.
std::unique_ptr<KeyInjector> openKeyInjector(const QString& devicePath, QString& why)
{
    auto injector = std::make_unique<UInputKeyInjector>(devicePath);
    if (Status s = injector->open(); !s) {
        why = s.error();
        return nullptr;
    }
    return injector;
}

// Looks at permission alone: a writable file that is not uinput passes here and is turned down by
// the ioctl calls in open().
bool isWritable(const QString& devicePath) { return access(devicePath.toLocal8Bit().constData(), W_OK) == 0; }

std::unique_ptr<KeyInjector> makeKeyInjector(const QString& devicePath)
{
    return std::make_unique<UInputKeyInjector>(devicePath);
}

} // namespace pm::uinput
