/*
 * Checks that desktop actions (radios, backlight, screen lock, opener, dark mode, do not disturb)
 * reach the right D-Bus service or helper program, and that a failure names its cause in exact
 * words. A test puts fakes on the private bus and scripts in the tools folder, then runs the code
 * under test through offMain(), or through perform(), which builds a SystemControls and goes
 * through offMain() itself. Afterwards it compares the returned result, the calls and properties
 * the fake holds, or the file a script wrote.
 */
#include "FakeDBusService.h"
#include "GSettingsKeyfile.h"
#include "PrivateBus.h"
#include "actions/ActionErrorText.h"
#include "actions/SystemControls.h"
#include "platform/DesktopServices.h"
#include "platform/linux/desktop/LogindBacklight.h"
#include "support/QtTestApp.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <memory>

using InterfaceProperties = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, InterfaceProperties>;

namespace pm {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in pm and outside the
// unnamed namespace below. Without it a failed comparison would not show the text from describe().
void PrintTo(const ActionResult& r, std::ostream* os) { *os << describe(r).toStdString(); }

namespace {

ActionResult unknown(const QString& text) { return ActionResult::failure(ActionError::unknown(text)); }

const QString bluezName = QStringLiteral("org.bluez");
const QString adapter = QStringLiteral("org.bluez.Adapter1");
const QString nmName = QStringLiteral("org.freedesktop.NetworkManager");
const QString nmPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString logindName = QStringLiteral("org.freedesktop.login1");
const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/auto");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString saverName = QStringLiteral("org.freedesktop.ScreenSaver");
const QString saverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

// The services are fakes on a bus daemon of the test's own, which is both
// the session and the system bus of this process. The code under test
// blocks on D-Bus, so it runs on another thread while the fakes answer here.
class DesktopServices : public ::testing::Test {
protected:
    // The order matters. Qt needs its application object first, and it keeps the session and
    // system bus connections once they are opened, so the private bus takes their place before
    // anything asks for them. The two map types must be registered before a fake can put them in a
    // reply.
    static void SetUpTestSuite()
    {
        test::ensureQtApp();
        bus = new test::PrivateBus;
        bus->becomeSessionAndSystemBus();
        qDBusRegisterMetaType<InterfaceProperties>();
        qDBusRegisterMetaType<ManagedObjects>();
    }
    static void TearDownTestSuite()
    {
        delete bus;
        bus = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(bus->isRunning()) << "dbus-daemon did not start: " << bus->failure().toStdString();
        // Helper programs come only from this folder; a test adds the ones it needs.
        savedPath = qgetenv("PATH");
        qputenv("PATH", tools.path().toUtf8());
    }
    void TearDown() override { qputenv("PATH", savedPath); }

    // Runs f on a worker thread and spins the main thread until it ends. The lambdas passed in
    // capture locals by reference, which works because get() does not return before f has
    // finished, even when the time limit has already failed the expectation. An exception thrown
    // by f comes out of get().
    template <typename F>
    auto offMain(F f)
    {
        auto result = std::async(std::launch::async, std::move(f));
        EXPECT_TRUE(test::spinUntil(
            [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30'000));
        return result.get();
    }

    // The service is on the bus as long as the returned object lives. Tests call reset() on it to
    // make the service go away halfway, and at the end of a test it leaves the shared bus.
    std::unique_ptr<test::FakeDBusService> fake(const QString& name)
    {
        auto service = std::make_unique<test::FakeDBusService>(bus->address(), name);
        EXPECT_TRUE(service->isRegistered());
        return service;
    }

    void addTool(const QString& name, const QString& script)
    {
        QFile f(tools.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.write(script.toUtf8());
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    // Makes one real program visible on the narrowed PATH. The folders are passed explicitly
    // because findExecutable() would otherwise search that same PATH and find nothing.
    void linkTool(const QString& name)
    {
        const QString real = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
        ASSERT_FALSE(real.isEmpty()) << name.toStdString() << " is not installed";
        ASSERT_TRUE(QFile::link(real, tools.filePath(name)));
    }

    // Takes services by value, so setting searchPath leaves the caller's copy as it was. Each call
    // builds a new SystemControls; whatever has to last from one action to the next must live
    // outside it, as in the service objects the caller keeps.
    ActionResult perform(SystemAction action, SystemControlServices services)
    {
        services.searchPath = tools.path();
        return offMain([&] { return SystemControls(services).perform(action); });
    }

    static test::PrivateBus* bus;
    QTemporaryDir tools;
    QByteArray savedPath;
};

test::PrivateBus* DesktopServices::bus = nullptr;

// BlueZ's object tree: two adapters and a device, which is not one.
void serveBluetoothObjects(test::FakeDBusService& bluez, const QStringList& adapters)
{
    // onMethod() replaces a handler with the same key, so a test can call this again with other
    // adapters. The list is captured by value because the handler outlives this function.
    bluez.onMethod(QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.ObjectManager"),
        QStringLiteral("GetManagedObjects"), [adapters](const QDBusMessage& call) {
            ManagedObjects objects;
            // Powered is a constant true here and does not follow later writes. The current state
            // is the property set at the end of this function, so a toggle that went by this tree
            // would switch off twice.
            for (const QString& path : adapters)
                objects[QDBusObjectPath(path)][adapter] = QVariantMap{{QStringLiteral("Powered"), true}};
            // This object is present even when adapters is empty. An empty list thus gives a tree
            // that has objects but no Adapter1 interface, not an empty reply.
            objects[QDBusObjectPath(QStringLiteral("/org/bluez/hci0/dev_00_11_22_33_44_55"))]
                   [QStringLiteral("org.bluez.Device1")]
                = QVariantMap{{QStringLiteral("Connected"), false}};
            return call.createReply(QVariant::fromValue(objects));
        });
    for (const QString& path : adapters)
        bluez.setProperty(path, adapter, QStringLiteral("Powered"), true);
}

TEST_F(DesktopServices, BluetoothTogglesEveryAdapterThroughBlueZ)
{
    auto bluez = fake(bluezName);
    const QStringList adapters{QStringLiteral("/org/bluez/hci1"), QStringLiteral("/org/bluez/hci0")};
    serveBluetoothObjects(*bluez, adapters);
    SystemControlServices services;
    services.radios = makeRadios();

    EXPECT_EQ(perform(SystemAction::bluetoothToggle, services), ActionResult::success());
    for (const QString& path : adapters)
        EXPECT_EQ(bluez->property(path, adapter, QStringLiteral("Powered")), QVariant(false)) << path.toStdString();
    EXPECT_EQ(perform(SystemAction::bluetoothToggle, services), ActionResult::success());
    EXPECT_EQ(bluez->property(adapters[0], adapter, QStringLiteral("Powered")), QVariant(true));
}

TEST_F(DesktopServices, BluetoothFailuresNameWhatIsMissingOrRefused)
{
    SystemControlServices services;
    services.radios = makeRadios();
    EXPECT_EQ(perform(SystemAction::bluetoothToggle, services),
        unknown("Toggle Bluetooth failed: BlueZ is not running (no org.bluez on the bus)"));

    auto bluez = fake(bluezName);
    serveBluetoothObjects(*bluez, {});
    EXPECT_EQ(perform(SystemAction::bluetoothToggle, services),
        unknown("Toggle Bluetooth failed: BlueZ has no Bluetooth adapter"));

    serveBluetoothObjects(*bluez, {QStringLiteral("/org/bluez/hci0")});
    // failMethod() goes by member name alone, so this refuses the property Set while Get and
    // GetManagedObjects still answer. The message shows the error's text, not its name.
    bluez->failMethod(
        QStringLiteral("Set"), QStringLiteral("org.bluez.Error.Blocked"), QStringLiteral("Blocked through rfkill"));
    EXPECT_EQ(perform(SystemAction::bluetoothToggle, services),
        unknown("Toggle Bluetooth failed: BlueZ: Blocked through rfkill"));
}

TEST_F(DesktopServices, WifiTogglesNetworkManagersSwitch)
{
    SystemControlServices services;
    services.radios = makeRadios();
    EXPECT_EQ(perform(SystemAction::wifiToggle, services),
        unknown("Toggle Wi-Fi failed: NetworkManager is not running (no org.freedesktop.NetworkManager on the bus)"));

    auto nm = fake(nmName);
    nm->setProperty(nmPath, nmName, QStringLiteral("WirelessEnabled"), true);
    nm->setProperty(nmPath, nmName, QStringLiteral("WirelessHardwareEnabled"), true);
    EXPECT_EQ(perform(SystemAction::wifiToggle, services), ActionResult::success());
    EXPECT_EQ(nm->property(nmPath, nmName, QStringLiteral("WirelessEnabled")), QVariant(false));

    // WirelessEnabled is false at this point. With the hardware switch off the toggle must fail
    // without writing, so it is still false below; a write would have made it true.
    nm->setProperty(nmPath, nmName, QStringLiteral("WirelessHardwareEnabled"), false);
    EXPECT_EQ(perform(SystemAction::wifiToggle, services),
        unknown("Toggle Wi-Fi failed: Wi-Fi is switched off by its hardware switch"));
    EXPECT_EQ(nm->property(nmPath, nmName, QStringLiteral("WirelessEnabled")), QVariant(false));
}

TEST_F(DesktopServices, BacklightIsReadFromSysfsAndWrittenThroughLogind)
{
    QTemporaryDir sysfs;
    auto device = [&](const char* name, const char* type, int max, int actual) {
        QDir(sysfs.path()).mkpath(QString::fromLatin1(name));
        auto write = [&](const char* file, const QByteArray& value) {
            QFile f(QDir(sysfs.filePath(QString::fromLatin1(name))).filePath(QString::fromLatin1(file)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(value + '\n');
        };
        write("type", type);
        write("max_brightness", QByteArray::number(max));
        write("actual_brightness", QByteArray::number(actual));
        write("brightness", QByteArray::number(actual));
    };
    // The two devices differ in type and scale, so the recorded call shows which one was chosen: a
    // step of 1/16 up from 60000 of 120000 would be 67500, from 7 of 15 it is 8.
    device("acpi_video0", "firmware", 15, 7);
    device("intel_backlight", "raw", 120000, 60000);
    auto logind = fake(logindName);
    logind->onMethod(sessionPath, sessionInterface, QStringLiteral("SetBrightness"),
        [](const QDBusMessage& call) { return call.createReply(); });

    SystemControlServices services;
    services.brightness = {std::make_shared<LogindBacklight>(sysfs.path(), &LogindBacklight::writeThroughLogind)};
    // The firmware interface is the one desktops use; 7/15 + 1/16 is 8/15.
    EXPECT_EQ(perform(SystemAction::brightnessUp, services), ActionResult::success());
    // In numbers, 0.467 + 0.0625 is 0.529, and times 15 that is 7.94, which goes out as the whole
    // number 8. The list has one entry, so a second write would fail the comparison too.
    EXPECT_EQ(logind->calls(),
        QStringList{
            sessionPath + QStringLiteral(" org.freedesktop.login1.Session.SetBrightness(backlight, acpi_video0, 8)")});

    // The fake leaves the bus here while the sysfs files stay readable, so the failure comes from
    // the write and not from finding the device.
    logind.reset();
    EXPECT_EQ(perform(SystemAction::brightnessDown, services),
        unknown("Brightness Down failed: logind is not running (no org.freedesktop.login1 on the bus)"));
}

TEST_F(DesktopServices, WithoutABacklightDeviceBrightnessNamesWhatIsMissing)
{
    QTemporaryDir emptySysfs;
    SystemControlServices services;
    services.brightness = {std::make_shared<LogindBacklight>(emptySysfs.path(), &LogindBacklight::writeThroughLogind)};
    EXPECT_EQ(perform(SystemAction::brightnessUp, services),
        unknown(QStringLiteral("Brightness Up is not available on this desktop: no backlight device in %1")
                    .arg(emptySysfs.path())));
}

TEST_F(DesktopServices, LockGoesToTheScreenSaverServiceThenToLogind)
{
    SystemControlServices services;
    services.locker = makeScreenLocker();
    // The fakes are added in the reverse of the order in which they are preferred: first neither,
    // then logind alone, then both. With neither, the message joins both reasons.
    EXPECT_EQ(perform(SystemAction::lockScreen, services),
        unknown("Lock Screen failed: The screen saver service is not running (no org.freedesktop.ScreenSaver on the "
                "bus); logind is not running (no org.freedesktop.login1 on the bus)"));

    auto logind = fake(logindName);
    logind->onMethod(sessionPath, sessionInterface, QStringLiteral("Lock"),
        [](const QDBusMessage& call) { return call.createReply(); });
    EXPECT_EQ(perform(SystemAction::lockScreen, services), ActionResult::success());
    EXPECT_EQ(logind->calls(), QStringList{sessionPath + QStringLiteral(" org.freedesktop.login1.Session.Lock()")});

    auto saver = fake(saverName);
    saver->onMethod(
        saverPath, saverName, QStringLiteral("Lock"), [](const QDBusMessage& call) { return call.createReply(); });
    EXPECT_EQ(perform(SystemAction::lockScreen, services), ActionResult::success());
    EXPECT_EQ(saver->calls(), QStringList{saverPath + QStringLiteral(" org.freedesktop.ScreenSaver.Lock()")});
    EXPECT_EQ(logind->calls().size(), 1); // not asked again
}

TEST_F(DesktopServices, TheScreenSaverStartsThroughItsServiceOrTheXServer)
{
    SystemControlServices services;
    services.locker = makeScreenLocker();
    auto saver = fake(saverName);
    bool answer = true;
    saver->onMethod(saverPath, saverName, QStringLiteral("SetActive"),
        [&answer](const QDBusMessage& call) { return call.createReply(QVariant(answer)); });
    EXPECT_EQ(perform(SystemAction::startScreenSaver, services), ActionResult::success());
    EXPECT_EQ(saver->calls(), QStringList{saverPath + QStringLiteral(" org.freedesktop.ScreenSaver.SetActive(true)")});
    // The D-Bus call itself still succeeds; false as its result has to count as a failure.
    answer = false;
    EXPECT_EQ(perform(SystemAction::startScreenSaver, services),
        unknown("Start Screen Saver failed: the screen saver service did not start the screen saver"));

    saver.reset();
    addTool(QStringLiteral("xset"), QStringLiteral("echo \"$@\" > \"${0%/*}/xset-args\"\n"));
    // A null value means DISPLAY was not set. The last line then removes it again instead of
    // leaving it set to an empty string.
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":99");
    EXPECT_EQ(perform(SystemAction::startScreenSaver, services), ActionResult::success());
    QFile args(tools.filePath(QStringLiteral("xset-args")));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(args.readAll(), "s activate\n");
    display.isNull() ? qunsetenv("DISPLAY") : qputenv("DISPLAY", display);
}

TEST_F(DesktopServices, RevealShowsTheItemInTheFileManagerOrOpensItsFolder)
{
    auto opener = makeDesktopOpener();
    // Each argument is written with a NUL after it, so the file shows where one ends and the next
    // begins, spaces included. A non-empty FAIL makes the script print that text to stderr and
    // exit with 4.
    addTool(QStringLiteral("xdg-open"),
        QStringLiteral("printf '%s\\0' \"$@\" > \"${0%/*}/opened\"; [ -z \"$FAIL\" ] || { echo \"$FAIL\" "
                       ">&2; exit 4; }\n"));
    auto opened = [&] {
        QFile f(tools.filePath(QStringLiteral("opened")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };

    auto files = fake(QStringLiteral("org.freedesktop.FileManager1"));
    files->onMethod(QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"), [](const QDBusMessage& call) { return call.createReply(); });
    EXPECT_TRUE(offMain([&] { return opener->reveal(QStringLiteral("/home/u/My Files/a;b.txt")); }).ok());
    EXPECT_EQ(files->calls(),
        QStringList{QStringLiteral("/org/freedesktop/FileManager1 org.freedesktop.FileManager1.ShowItems("
                                   "file:///home/u/My%20Files/a;b.txt, )")});

    // With no file manager service, xdg-open gets the folder that holds the item, /home/u/My
    // Files, and not the item itself.
    files.reset();
    EXPECT_TRUE(offMain([&] { return opener->reveal(QStringLiteral("/home/u/My Files/a;b.txt")); }).ok());
    EXPECT_EQ(opened(), QStringLiteral("file:///home/u/My%20Files") + QChar(0));

    qputenv("FAIL", "no handler for inode/directory");
    const Status s = offMain([&] { return opener->reveal(QStringLiteral("/home/u/x")); });
    qunsetenv("FAIL");
    EXPECT_EQ(s.error(), QStringLiteral("Couldn't show /home/u/x in the file manager"));
}

TEST_F(DesktopServices, TheOpenerGetsOneArgumentWhateverTheTextHolds)
{
    auto opener = makeDesktopOpener();
    EXPECT_EQ(offMain([&] { return opener->openUrl(QUrl(QStringLiteral("https://example.com"))); }).error(),
        QStringLiteral("No web browser is installed"));

    addTool(QStringLiteral("xdg-open"), QStringLiteral("printf '%s\\0' \"$@\" > \"${0%/*}/opened\"\n"));
    auto opened = [&] {
        QFile f(tools.filePath(QStringLiteral("opened")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // The URL holds characters that a shell would act on. Apart from the spaces, encoded as %20,
    // they must arrive unchanged and in a single argument, which the one NUL at the end shows.
    ASSERT_TRUE(offMain([&] {
        return opener->openUrl(QUrl(QStringLiteral("https://example.com/a b?q=1;touch x&r=$(id)")));
    }).ok());
    EXPECT_EQ(opened(), QByteArray("https://example.com/a%20b?q=1;touch%20x&r=$(id)") + '\0');
    // The path is turned into a file URL, so the argument starts with file: and the dash in the
    // folder's name cannot be taken for an option.
    ASSERT_TRUE(offMain([&] { return opener->openPath(QStringLiteral("/tmp/-rf folder")); }).ok());
    EXPECT_EQ(opened(), QByteArray("file:///tmp/-rf%20folder") + '\0');
}

// The user reads one short sentence; xdg-open's lines of "not found" are
// for the log.
TEST_F(DesktopServices, AFailedOpenSaysWhatIsMissingInOneSentence)
{
    auto opener = makeDesktopOpener();
    addTool(QStringLiteral("xdg-open"),
        QStringLiteral(
            "for b in x-www-browser firefox; do echo \"$0: 882: $b: not found\" >&2; done; exit ${CODE:-3}\n"));
    struct Case {
        const char* url;
        const char* code;
        const char* told;
    };
    // With exit status 3 the kind of URL picks the sentence: web, mail, a folder, a file or
    // another scheme, the last two named in the text. The file's %20 is shown decoded, as a b.txt.
    // With status 4 the sentence names the URL and says nothing of a missing program.
    for (const Case& c : {Case{"https://example.com/a", "3", "No web browser is installed"},
             Case{"mailto:help@example.com", "3", "No mail program is installed"},
             Case{"file:///tmp", "3", "No file manager is installed"},
             Case{"file:///tmp/a%20b.txt", "3", "No program to open /tmp/a b.txt is installed"},
             Case{"zoommtg://join", "3", "No program for zoommtg links is installed"},
             Case{"https://example.com/a", "4", "Couldn't open https://example.com/a"}}) {
        SCOPED_TRACE(c.url);
        qputenv("CODE", c.code);
        const QString error = offMain([&] { return opener->openUrl(QUrl(QString::fromLatin1(c.url))); }).error();
        EXPECT_EQ(error, QString::fromLatin1(c.told));
        EXPECT_FALSE(error.contains(QLatin1Char('\n')));
    }
    qunsetenv("CODE");
}

TEST_F(DesktopServices, DarkModeFlipsTheColorSchemeSettingBackAndForth)
{
    linkTool(QStringLiteral("gsettings"));
    test::GSettingsKeyfile settings;
    SystemControlServices services;
    services.settings = makeDesktopSettings();
    auto desktop = services.settings;
    EXPECT_EQ(offMain([&] { return desktop->darkMode(); }).value(), false);
    EXPECT_EQ(perform(SystemAction::darkModeToggle, services), ActionResult::success());
    EXPECT_EQ(offMain([&] { return desktop->darkMode(); }).value(), true);
    EXPECT_EQ(perform(SystemAction::darkModeToggle, services), ActionResult::success());
    EXPECT_EQ(offMain([&] { return desktop->darkMode(); }).value(), false);
}

TEST_F(DesktopServices, DarkModeThatTheDesktopDoesNotKeepIsAFailure)
{
    linkTool(QStringLiteral("gsettings"));
    // GSettings' memory backend forgets a value when the process that wrote it ends. The gsettings
    // command can thus finish without an error, and the loss shows only when the value is read
    // again.
    test::GSettingsKeyfile settings("memory");
    SystemControlServices services;
    services.settings = makeDesktopSettings();
    EXPECT_EQ(perform(SystemAction::darkModeToggle, services),
        unknown("Dark mode toggle failed: the desktop did not keep org.gnome.desktop.interface color-scheme (no "
                "settings backend that stores it)"));
}

TEST_F(DesktopServices, DarkModeIsReadFromThePortalWhereGSettingsIsMissing)
{
    auto desktop = makeDesktopSettings();
    const QString missing = QStringLiteral(
        "no color-scheme setting: the gsettings command was not found on PATH; The desktop portal is not running (no "
        "org.freedesktop.portal.Desktop on the bus)");
    // Neither source is there: no gsettings in the tools folder and no portal on the bus. The
    // error gives both reasons.
    EXPECT_EQ(offMain([&] { return desktop->darkMode(); }).error(), missing);

    auto portal = fake(QStringLiteral("org.freedesktop.portal.Desktop"));
    portal->onMethod(QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"), [](const QDBusMessage& call) {
            // Read wraps the value in a second variant.
            return call.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(1u)))));
        });
    EXPECT_EQ(offMain([&] { return desktop->darkMode(); }).value(), true);
    // Only reading has the portal to fall back on. Writing still needs gsettings, so its error
    // gives that one reason although the portal is now running.
    EXPECT_EQ(offMain([&] { return desktop->setDarkMode(false); }).error(),
        QStringLiteral("the gsettings command was not found on PATH"));
}

TEST_F(DesktopServices, DoNotDisturbHoldsBannersBackOnGnome)
{
    linkTool(QStringLiteral("gsettings"));
    test::GSettingsKeyfile settings;
    // XDG_CURRENT_DESKTOP is a list separated by colons, so GNOME has to be found as one entry of
    // it and not by comparing the whole string.
    qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    SystemControlServices services;
    services.settings = makeDesktopSettings();
    auto desktop = services.settings;
    EXPECT_EQ(perform(SystemAction::doNotDisturb, services), ActionResult::success());
    EXPECT_EQ(offMain([&] { return desktop->doNotDisturb(); }).value(), true);
    EXPECT_EQ(perform(SystemAction::doNotDisturb, services), ActionResult::success());
    EXPECT_EQ(offMain([&] { return desktop->doNotDisturb(); }).value(), false);
}

TEST_F(DesktopServices, DoNotDisturbElsewhereInhibitsTheNotificationServer)
{
    test::GSettingsKeyfile settings;
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    SystemControlServices services;
    services.settings = makeDesktopSettings();
    EXPECT_EQ(perform(SystemAction::doNotDisturb, services),
        unknown("Toggle Do Not Disturb failed: no notification setting on this desktop (The notification service is "
                "not running (no org.freedesktop.Notifications on the bus))"));

    const QString path = QStringLiteral("/org/freedesktop/Notifications");
    const QString iface = QStringLiteral("org.freedesktop.Notifications");
    auto server = fake(iface);
    server->onMethod(path, iface, QStringLiteral("GetCapabilities"), [](const QDBusMessage& call) {
        return call.createReply(QStringList{QStringLiteral("body"), QStringLiteral("inhibitions")});
    });
    server->setProperty(path, iface, QStringLiteral("Inhibited"), false);
    // The Inhibit and UnInhibit handlers keep the Inhibited property in step, so reading it gives
    // the current state. They may call setProperty() because the fake runs a handler without
    // holding its mutex.
    server->onMethod(path, iface, QStringLiteral("Inhibit"), [&](const QDBusMessage& call) {
        server->setProperty(path, iface, QStringLiteral("Inhibited"), true);
        // 7 is the cookie for this inhibition. UnInhibit must hand back the same number, so it has
        // to be kept beyond the SystemControls of the first perform() call.
        return call.createReply(QVariant(7u));
    });
    server->onMethod(path, iface, QStringLiteral("UnInhibit"), [&](const QDBusMessage& call) {
        server->setProperty(path, iface, QStringLiteral("Inhibited"), false);
        return call.createReply();
    });
    EXPECT_EQ(perform(SystemAction::doNotDisturb, services), ActionResult::success());
    EXPECT_EQ(perform(SystemAction::doNotDisturb, services), ActionResult::success());
    QStringList members;
    // calls() records property reads and other methods as well, so the list is cut down first. The
    // opening bracket matters: "Inhibit(" matches Inhibit and UnInhibit but not a Get of
    // Inhibited. section() then drops the object path before the first space.
    for (const QString& c : server->calls()) {
        if (c.contains(QLatin1String("Inhibit(")))
            members << c.section(QLatin1Char(' '), 1);
    }
    EXPECT_EQ(members,
        (QStringList{QStringLiteral("org.freedesktop.Notifications.Inhibit(parlomatic, Do Not "
                                    "Disturb, )"),
            QStringLiteral("org.freedesktop.Notifications.UnInhibit(7)")}));
}

} // namespace
} // namespace pm
