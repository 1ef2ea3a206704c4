/*
 * Reads and sets panel brightness through the backlight property that display drivers attach to
 * RandR outputs. XRandrProperties does the X work: it finds the outputs, their range and value,
 * and writes a raw value. XRandrBrightness sits on top and turns raw ranges into levels counted
 * from 0; it reads the outputs anew for each call and holds its mutex throughout, because the
 * connection underneath serves one caller at a time.
 */
#include "platform/linux/x11/XRandrBacklight.h"

#include <QStringList>

// X headers last: they define plain words as macros.
#include "platform/linux/x11/X11Connection.h"
#include "platform/linux/x11/Xlib.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

namespace pm::x11 {
namespace {

template <typename T>
Result<T> failure(const QString& text)
{
    return Result<T>::failure(text);
}

// The names drivers give the property: the current one, then the one older
// drivers used.
constexpr const char* propertyNames[] = {"Backlight", "BACKLIGHT"};

class XRandrProperties final : public BacklightProperties {
public:
    Result<std::vector<BacklightOutput>> read() override
    {
        using R = Result<std::vector<BacklightOutput>>;
        if (Status s = live(); !s)
            return R::failure(s.error());
        Display* d = m_connection->display();
        const Window root = m_connection->root();
        // Asking an output for a property it lacks is an X error; the trap
        // keeps such errors from the default handler.
        ErrorTrap trap(*m_connection);
        // XRRGetScreenResourcesCurrent came with RandR 1.3 and returns what the server already
        // knows; the older call may probe the hardware again, which is slow.
        XRRScreenResources* resources
            = m_minor >= 3 ? XRRGetScreenResourcesCurrent(d, root) : XRRGetScreenResources(d, root);
        if (!resources)
            return R::failure(QStringLiteral("cannot read the display outputs"));
        std::vector<RROutput> outputs(resources->outputs, resources->outputs + resources->noutput);
        const RROutput primary = XRRGetOutputPrimary(d, root);
        // Moves the primary output to the front and keeps the order of the rest, because level()
        // reports the first usable output. Without a primary the order stays as it was.
        std::stable_partition(outputs.begin(), outputs.end(), [primary](RROutput o) { return o == primary; });

        std::vector<Atom> atoms;
        // Asks only for atoms that exist already: if no client or driver ever made the name, no
        // output can have the property.
        for (const char* name : propertyNames)
            if (const Atom a = XInternAtom(d, name, xlibTrue); a != noneId)
                atoms.push_back(a);

        std::vector<BacklightOutput> found;
        for (RROutput output : outputs) {
            if (auto o = backlightOf(d, resources, output, atoms))
                found.push_back(std::move(*o));
        }
        XRRFreeScreenResources(resources);
        // A lost connection makes the outputs look as if they had no property, so it is told apart
        // from a truly empty list here.
        if (m_connection->lost())
            return R::failure(QStringLiteral("The connection to the X server was lost"));
        return found;
    }

    Status write(const BacklightOutput& output, long value) override
    {
        if (Status s = live(); !s)
            return s;
        ErrorTrap trap(*m_connection);
        // Format 32 data is passed as longs, so the address of value fits as it is.
        XRRChangeOutputProperty(m_connection->display(), output.outputId, output.propertyAtom, XA_INTEGER, 32,
            PropModeReplace, reinterpret_cast<unsigned char*>(&value), 1);
        if (const QString error = trap.sync(); !error.isEmpty())
            return failed(error);
        return succeeded();
    }

private:
    // The connection, opened on first use and again after the server was lost.
    Status live()
    {
        if (m_connection && !m_connection->lost())
            return succeeded();
        QString why;
        // A failed open leaves the pointer null, so the next call tries again.
        m_connection = Connection::open(&why);
        if (!m_connection)
            return failed(why);
        int event = 0, error = 0, major = 0;
        // Output properties came with RandR 1.2. The minor version is kept because read() picks
        // its request by it.
        if (!XRRQueryExtension(m_connection->display(), &event, &error)
            || !XRRQueryVersion(m_connection->display(), &major, &m_minor) || (major == 1 && m_minor < 2)) {
            // Dropped so that the next call repeats the version check instead of taking the open
            // connection as ready.
            m_connection.reset();
            return failed(QStringLiteral("the X server has no RandR 1.2 outputs"));
        }
        return succeeded();
    }

    static std::optional<BacklightOutput> backlightOf(
        Display* d, XRRScreenResources* resources, RROutput output, const std::vector<Atom>& atoms)
    {
        int count = 0;
        Atom* has = XRRListOutputProperties(d, output, &count);
        // Searches in the order of atoms, not of the output's list: an output with both names is
        // read through "Backlight". With no properties the second range is empty and nothing is
        // found.
        const auto it = std::find_first_of(atoms.begin(), atoms.end(), has, has + count);
        const Atom atom = it == atoms.end() ? noneId : *it;
        if (has)
            XFree(has);
        if (atom == noneId)
            return std::nullopt;

        XRRPropertyInfo* info = XRRQueryOutputProperty(d, output, atom);
        if (!info)
            return std::nullopt;
        // Only a property declared as a range gives two values, the lowest and the highest;
        // without them a level cannot be worked out.
        const bool ranged = info->range && info->num_values == 2;
        BacklightOutput o;
        if (ranged) {
            o.lowest = info->values[0];
            o.highest = info->values[1];
        }
        XFree(info);
        if (!ranged)
            return std::nullopt;

        Atom type = noneId;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const int got = XRRGetOutputProperty(
            d, output, atom, 0, 1, xlibFalse, xlibFalse, XA_INTEGER, &type, &format, &items, &after, &data);
        // data is read as a long below, so type, format and count must all fit first.
        const bool valid = got == success && type == XA_INTEGER && format == 32 && items == 1 && data;
        if (valid)
            o.value = *reinterpret_cast<long*>(data); // format 32 arrives as longs
        if (data)
            XFree(data);
        if (!valid)
            return std::nullopt;

        // The name serves messages only; when it cannot be read the output is still used, with an
        // empty name.
        if (XRROutputInfo* info = XRRGetOutputInfo(d, resources, output)) {
            o.name = QString::fromLocal8Bit(info->name, info->nameLen);
            XRRFreeOutputInfo(info);
        }
        o.outputId = output;
        o.propertyAtom = atom;
        return o;
    }

    std::unique_ptr<Connection> m_connection;
    int m_minor = 0;
};

} // namespace

XRandrBrightness::XRandrBrightness(std::unique_ptr<BacklightProperties> properties)
    : m_properties(std::move(properties))
{
}

// The callers hold m_mutex. A successful result has at least one output, and each has highest
// above lowest; level() and setLevel() rely on both.
Result<std::vector<BacklightOutput>> XRandrBrightness::usableOutputs()
{
    using R = Result<std::vector<BacklightOutput>>;
    auto outputs = m_properties->read();
    if (!outputs)
        return R::failure(QStringLiteral("cannot read the Backlight property: %1").arg(outputs.error()));
    if (outputs->empty())
        return R::failure(QStringLiteral("no output has a Backlight property"));
    std::vector<BacklightOutput> usable;
    // An output whose lowest equals its highest would make setLevel() divide by zero.
    std::copy_if(outputs->begin(), outputs->end(), std::back_inserter(usable),
        [](const BacklightOutput& o) { return o.highest > o.lowest; });
    if (usable.empty())
        return R::failure(QStringLiteral("the Backlight property of %1 has no levels").arg(outputs->front().name));
    return usable;
}

Result<BrightnessLevel> XRandrBrightness::level()
{
    std::lock_guard lock(m_mutex);
    const auto outputs = usableOutputs();
    if (!outputs)
        return failure<BrightnessLevel>(outputs.error());
    const BacklightOutput& o = outputs->front();
    // A range of 10 to 110 with the value 60 gives level 50 of 100. The clamp keeps a value
    // outside the range from giving a negative level or one above the maximum.
    return BrightnessLevel{int(std::clamp(o.value, o.lowest, o.highest) - o.lowest), int(o.highest - o.lowest)};
}

Status XRandrBrightness::setLevel(int raw)
{
    std::lock_guard lock(m_mutex);
    const auto outputs = usableOutputs();
    if (!outputs)
        return failed(outputs.error());
    const long max = outputs->front().highest - outputs->front().lowest;
    const long level = std::clamp<long>(raw, 0, max);
    QStringList why;
    // A failed write does not stop the loop: the other outputs still get their value, and the
    // errors are joined at the end.
    for (const BacklightOutput& o : *outputs) {
        // The first output takes the level exactly; others the same share of their own range.
        const long value = o.lowest + std::lround(double(level) * double(o.highest - o.lowest) / double(max));
        // With a first range of 0 to 100 and a second of 5 to 25, level 50 writes 50 to the first
        // and 5 + 50 * 20 / 100 = 15 to the second.
        if (Status s = m_properties->write(o, value); !s)
            why << QStringLiteral("cannot set the Backlight property of %1: %2").arg(o.name, s.error());
    }
    return why.isEmpty() ? succeeded() : failed(why.join(QStringLiteral("; ")));
}

std::unique_ptr<BacklightProperties> makeXRandrBacklightProperties() { return std::make_unique<XRandrProperties>(); }

} // namespace pm::x11

namespace pm {

std::unique_ptr<BrightnessControl> makeDisplayBrightness()
{
    return std::make_unique<x11::XRandrBrightness>(x11::makeXRandrBacklightProperties());
}

} // namespace pm
