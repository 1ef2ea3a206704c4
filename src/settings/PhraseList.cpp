/*
 * Turns phrases and actions into the plain values the phrases page shows: filtered lists, icon
 * choices, chips and messages. Nothing here keeps state or touches a widget. The filter and its
 * empty case both rest on query, so what counts as blank is decided in one place.
 */
#include "settings/PhraseList.h"

#include "core/Commands.h"
#include "design/PMSteppers.h"

#include <QUuid>

namespace pm::phraseList {

namespace {

// The tab needs its own test because Unicode classes it as a control character, not a space
// separator. Line breaks belong to neither group and are kept.
bool isBlank(QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; }

} // namespace

// Only the ends are trimmed: "  Open  Mail " becomes "open  mail" with both inner spaces. For a
// search of blanks alone the first loop runs to the end, the second does nothing and the result is
// empty.
QString query(const QString& search)
{
    qsizetype start = 0;
    qsizetype end = search.size();
    while (start < end && isBlank(search.at(start)))
        ++start;
    while (end > start && isBlank(search.at(end - 1)))
        --end;
    return search.mid(start, end - start).toLower();
}

QList<Phrase> filtered(const QList<Phrase>& phrases, const QString& search)
{
    const QString q = query(search);
    if (q.isEmpty())
        return phrases;
    QList<Phrase> shown;
    for (const Phrase& p : phrases)
        if (p.trigger.toLower().contains(q))
            shown.push_back(p);
    return shown;
}

QString countLine(qsizetype count)
{
    return QStringLiteral("%1 %2 · on-device")
        .arg(count)
        .arg(count == 1 ? QStringLiteral("phrase") : QStringLiteral("phrases"));
}

QString noMatchMessage(const QString& search)
{
    // Joined by + rather than arg, so a typed "%1" is quoted unchanged.
    return QStringLiteral("Nothing matches “") + search
        + QStringLiteral("”. Try a different phrase or clear the search.");
}

Phrase newPhrase(const QDateTime& now)
{
    // Each call gets a new random id. The trigger and the application id are empty, left for the
    // editor to fill in.
    return Phrase::make(QUuid::createUuid(), QString(), Action::openApp(QString()), true, 2.0, 300, now);
}

RowIcon rowIcon(const Action& action)
{
    const auto symbol = [](const char* name) { return RowIcon{QString(), QString::fromLatin1(name)}; };
    const auto app = [](const QString& id) { return RowIcon{id, QStringLiteral("app")}; };
    if (action.as<actions::ShortcutAction>())
        return symbol("keyboard");
    if (const auto* a = action.as<actions::OpenApp>())
        return app(a->bundleID);
    if (const auto* a = action.as<actions::OpenAppThenShortcut>())
        return app(a->bundleID);
    if (action.as<actions::OpenURL>())
        return symbol("link");
    if (action.as<actions::OpenFolder>())
        return symbol("folder");
    if (const auto* w = action.as<actions::Window>())
        return RowIcon{QString(), symbolName(w->command)};
    if (const auto* s = action.as<actions::System>())
        return RowIcon{QString(), symbolName(s->command)};
    if (action.as<actions::AppleScript>())
        return symbol("applescript");
    if (action.as<actions::RunShortcut>())
        return symbol("wand.and.stars");
    if (action.as<actions::Wait>())
        return symbol("hourglass");
    // A macro that begins by opening an application borrows that application's icon; other first
    // steps, OpenAppThenShortcut included, give the stack symbol. The empty check must stay ahead
    // of front(), which is undefined on an empty list.
    if (const auto* m = action.as<actions::Macro>()) {
        if (!m->steps.empty())
            if (const auto* first = m->steps.front().as<actions::OpenApp>())
                return app(first->bundleID);
        return symbol("rectangle.stack");
    }
    if (action.as<actions::ToggleMute>())
        return symbol("mic.slash");
    if (action.as<actions::OpenSettings>())
        return symbol("gearshape");
    return symbol("app");
}

// The cooldown is always first and the step count second; PhraseRow picks each chip's symbol by
// that position.
QStringList chipTexts(const Phrase& phrase)
{
    // As the editor's cooldown stepper shows it: a point whatever the C
    // library's locale.
    QStringList chips{PMDecimalStepper::formatted(QStringLiteral("%.1fs"), phrase.cooldownSeconds)};
    if (const auto* m = phrase.action.as<actions::Macro>())
        chips << QStringLiteral("%1 steps").arg(m->steps.size());
    return chips;
}

QString deleteMessage(const QString& trigger)
{
    return QStringLiteral("“") + trigger + QStringLiteral("” will be removed. This can't be undone.");
}

} // namespace pm::phraseList
