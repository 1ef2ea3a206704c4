/*
 * Reads screen brightness from the files of a sysfs backlight folder and sets it through a
 * replaceable writer function, by default a D-Bus call to logind. Reading and writing both begin
 * with device(), which looks at the folder afresh, so no device name is kept between calls.
 * setLevel() reads the level first, because the device's maximum bounds the value handed to the
 * writer.
 */
#include "LogindBacklight.h"

#include "DBusCall.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace pm {
namespace {

Result<int> readNumber(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Result<int>::failure(QStringLiteral("cannot read %1: %2").arg(path, f.errorString()));
    bool ok = false;
    const int value = f.readAll().trimmed().toInt(&ok);
    if (!ok)
        return Result<int>::failure(QStringLiteral("%1 does not hold a number").arg(path));
    return value;
}

// Sort key for device(), where the lowest rank wins. A type file that cannot be opened gives an
// empty type and so rank 2, which keeps the device as a last choice instead of failing.
int typeRank(const QString& folder)
{
    QFile f(QDir(folder).filePath(QStringLiteral("type")));
    const QByteArray type = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
    if (type == "firmware")
        return 0;
    if (type == "platform")
        return 1;
    return 2; // raw, or unknown
}

} // namespace

LogindBacklight::LogindBacklight()
    : LogindBacklight(QStringLiteral("/sys/class/backlight"), &LogindBacklight::writeThroughLogind)
{
}

LogindBacklight::LogindBacklight(QString sysfsFolder, Writer writer)
    : m_folder(std::move(sysfsFolder))
    , m_writer(std::move(writer))
{
}

Result<QString> LogindBacklight::device() const
{
    QStringList names = QDir(m_folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    if (names.isEmpty())
        return Result<QString>::failure(QStringLiteral("no backlight device in %1").arg(m_folder));
    // The names arrive in name order and the sort is stable, so devices of equal rank stay in that
    // order. A raw "a" and a firmware "b" give "b"; two raw ones give "a".
    std::stable_sort(names.begin(), names.end(), [this](const QString& a, const QString& b) {
        return typeRank(QDir(m_folder).filePath(a)) < typeRank(QDir(m_folder).filePath(b));
    });
    return names.first();
}

Result<BrightnessLevel> LogindBacklight::level()
{
    const auto name = device();
    if (!name)
        return Result<BrightnessLevel>::failure(name.error());
    const QDir dir(QDir(m_folder).filePath(*name));
    const auto max = readNumber(dir.filePath(QStringLiteral("max_brightness")));
    if (!max)
        return Result<BrightnessLevel>::failure(max.error());
    // A negative maximum would put std::clamp's bounds in the wrong order, which is undefined;
    // zero leaves no scale to place a level on.
    if (*max <= 0)
        return Result<BrightnessLevel>::failure(QStringLiteral("backlight %1 has no levels").arg(*name));
    // actual_brightness is what the hardware shows; brightness what was last asked.
    auto raw = readNumber(dir.filePath(QStringLiteral("actual_brightness")));
    if (!raw)
        raw = readNumber(dir.filePath(QStringLiteral("brightness")));
    if (!raw)
        return Result<BrightnessLevel>::failure(raw.error());
    return BrightnessLevel{std::clamp(*raw, 0, *max), *max};
}

Status LogindBacklight::setLevel(int raw)
{
    const auto current = level();
    if (!current)
        return failed(current.error());
    // With a maximum of 100, a request for 150 is written as 100 and one for -5 as 0.
    return m_writer(*device(), std::clamp(raw, 0, current->max));
}

Status LogindBacklight::writeThroughLogind(const QString& device, int raw)
{
    const dbus::Service logind{
        dbus::Service::Bus::system, QStringLiteral("org.freedesktop.login1"), QStringLiteral("logind")};
    // SetBrightness takes an unsigned number, so the int is cast to give the argument the right
    // D-Bus type. Raising it to 0 first keeps a negative value from wrapping round to a huge one.
    const auto reply = dbus::call(logind, QStringLiteral("/org/freedesktop/login1/session/auto"),
        QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("SetBrightness"),
        {QStringLiteral("backlight"), device, QVariant::fromValue(static_cast<uint>(std::max(raw, 0)))});
    return reply ? succeeded() : failed(reply.error());
}

std::unique_ptr<BrightnessControl> makeBacklightBrightness() { return std::make_unique<LogindBacklight>(); }

} // namespace pm
