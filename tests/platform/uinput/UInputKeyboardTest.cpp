#include "actions/RealCGEventPoster.h"
#include "platform/Keyboard.h"
#include "platform/linux/keys/KeyWays.h"
#include "platform/linux/uinput/UInputKeyInjector.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace pm {
namespace {

QString errorText(const ActionResult& r)
{
    const auto* unknown = r.error ? r.error->as<action_errors::Unknown>() : nullptr;
    return unknown ? unknown->message : QString();
}

TEST(UInputKeyboard, WithoutAWritableDeviceNothingIsTrustedOrPosted)
{
    const QString path = QStringLiteral("/nonexistent/uinput");
    auto injector = uinput::makeKeyInjector(path);
    EXPECT_FALSE(injector->canPostEvents());
    EXPECT_TRUE(injector->unavailableReason().contains(path));
    EXPECT_TRUE(injector->unavailableReason().contains(QLatin1String("udev rule")));
    RealCGEventPoster poster(std::move(injector));
    EXPECT_FALSE(poster.isTrusted());
    EXPECT_EQ(poster.deniedReason(), QStringLiteral("No access to %1").arg(path)) << "what the display says";
    const ActionResult r = poster.post(0, ModifierSet::command());
    EXPECT_TRUE(errorText(r).contains(path)) << errorText(r).toStdString();
    EXPECT_FALSE(poster.postChord(QStringLiteral("Super+L")).isSuccess());
}

// Opening is what decides: a node that is missing, or that opens but makes no
// keyboard (a stand-in file), is passed over for the next way, naming why.
TEST(UInputKeyboard, ANodeThatMakesNoKeyboardIsPassedOverNamingWhy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString standIn = dir.filePath(QStringLiteral("uinput"));
    QFile file(standIn);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const struct {
        QString path;
        const char* why;
    } nodes[] = {
        {dir.filePath(QStringLiteral("missing")), "the uinput kernel module is not loaded"},
        {standIn, "not the kernel's uinput device"},
    };
    for (const auto& node : nodes) {
        SCOPED_TRACE(node.path.toStdString());
        QString why;
        EXPECT_EQ(uinput::openKeyInjector(node.path, why), nullptr);
        EXPECT_TRUE(why.contains(QLatin1String(node.why))) << why.toStdString();

        keys::SessionProbes probes;
        probes.xServer = keys::XServer::xwayland;
        probes.waylandCompositor = true;
        probes.uinput = [&](QString& out) { return uinput::openKeyInjector(node.path, out); };
        probes.virtualKeyboard = [](QString&) { return keys::unavailable(QStringLiteral("the next way")); };
        const keys::Choice choice = keys::choose(probes);
        EXPECT_EQ(choice.injector->unavailableReason(), QLatin1String("the next way"));
        ASSERT_EQ(choice.notTaken.size(), 1);
        EXPECT_TRUE(choice.notTaken[0].startsWith(QLatin1String("uinput: ")));
        EXPECT_TRUE(choice.notTaken[0].contains(QLatin1String(node.why)));
    }
}

TEST(UInputKeyboard, OpenFailuresSayWhatToDo)
{
    const struct {
        int error;
        const char* says;
    } failures[] = {
        {ENOENT, "module is not loaded"},
        {ENODEV, "module is not loaded"},
        {EACCES, "not writable for you"},
        {EPERM, "not writable for you"},
        {EBUSY, "cannot be opened"},
    };
    for (const auto& f : failures)
        EXPECT_TRUE(uinput::openFailure(QStringLiteral("/dev/uinput"), f.error).contains(QLatin1String(f.says)))
            << f.says;
}

// On a kernel with uinput that this user may open (the package's rule gives
// it to the seat's user), the keyboard is made at once and the kernel lists it.
TEST(UInputKeyboard, AnOpenableDeviceMakesAKeyboardTheKernelLists)
{
    const int fd = ::open("/dev/uinput", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        GTEST_SKIP() << "/dev/uinput does not open here: " << strerror(errno);
    ::close(fd);
    QString why;
    std::unique_ptr<KeyInjector> injector = uinput::openKeyInjector(QStringLiteral("/dev/uinput"), why);
    ASSERT_TRUE(injector) << why.toStdString();
    EXPECT_TRUE(injector->canPostEvents());
    QFile devices(QStringLiteral("/proc/bus/input/devices"));
    ASSERT_TRUE(devices.open(QIODevice::ReadOnly));
    EXPECT_TRUE(devices.readAll().contains("Parlomatic virtual keyboard"));
}

// The rule the package installs: the misc node uinput, tagged for the seat's
// user, with a static node so the module loads on first open. udev reads
// comma-separated KEY op "value" pairs; each must be there as written.
TEST(UInputKeyboard, TheUdevRuleGivesTheSeatsUserTheUinputNode)
{
    QFile rule(QStringLiteral(PM_UDEV_RULE));
    ASSERT_TRUE(rule.open(QIODevice::ReadOnly)) << PM_UDEV_RULE;
    EXPECT_TRUE(QString::fromLatin1(PM_UDEV_RULE).endsWith(QLatin1String(".rules")));
    // Before 73-seat-late.rules, which turns the uaccess tag into the ACL.
    EXPECT_LT(QFileInfo(rule).fileName().left(2).toInt(), 73);
    QStringList lines;
    for (const QString& line : QString::fromUtf8(rule.readAll()).split(u'\n')) {
        const QString l = line.trimmed();
        if (!l.isEmpty() && !l.startsWith(u'#'))
            lines << l;
    }
    ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
    static const QRegularExpression pair(QStringLiteral(R"re(^\s*([A-Z_]+)\s*(==|!=|\+=|=|:=)\s*"([^"]*)"\s*$)re"));
    QStringList pairs;
    for (const QString& part : lines[0].split(u',')) {
        const QRegularExpressionMatch m = pair.match(part);
        ASSERT_TRUE(m.hasMatch()) << "not a udev pair: " << part.toStdString();
        pairs << m.captured(1) + m.captured(2) + m.captured(3);
    }
    pairs.sort();
    EXPECT_EQ(pairs,
        (QStringList{QStringLiteral("KERNEL==uinput"), QStringLiteral("OPTIONS+=static_node=uinput"),
            QStringLiteral("SUBSYSTEM==misc"), QStringLiteral("TAG+=uaccess")}));
}

} // namespace
} // namespace pm
