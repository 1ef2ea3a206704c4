/*
 * Lists Qt's screens and finds the one in use; both methods take their order from
 * orderedScreens(), so an index from mainScreen() fits the list from screens() while the set of
 * screens stays the same.
 */
#include "hud/HUDScreen.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace pm {

namespace {

QList<QScreen*> orderedScreens()
{
    QList<QScreen*> list = QGuiApplication::screens();
    // Puts the primary screen first without listing it twice: A, B, C with B primary becomes B, A,
    // C.
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        list.removeAll(primary);
        list.prepend(primary);
    }
    return list;
}

} // namespace

QList<HUDScreen> QtHUDScreenSource::screens() const
{
    QList<HUDScreen> out;
    for (QScreen* s : orderedScreens())
        out.append(HUDScreen{s->name(), QRectF(s->geometry()), QRectF(s->availableGeometry()), 0, {}, {}});
    return out;
}

std::optional<qsizetype> QtHUDScreenSource::mainScreen() const
{
    QScreen* focused = nullptr;
    if (QWindow* w = QGuiApplication::focusWindow())
        focused = w->screen();
    // With no focused window in this application, the screen under the cursor counts.
    if (!focused)
        focused = QGuiApplication::screenAt(QCursor::pos());
    if (!focused)
        return std::nullopt;
    const qsizetype i = orderedScreens().indexOf(focused);
    return i < 0 ? std::nullopt : std::optional<qsizetype>(i);
}

} // namespace pm
