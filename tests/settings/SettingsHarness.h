#pragma once

#include "app/CoordinatorHarness.h"
#include "app/WindowContext.h"
#include "design/RenderSupport.h"

#include <QApplication>

namespace pm::test {

// The settings window's context on the coordinator of fakes: a real
// coordinator (listening, permissions) over a fake engine, runner and store.
class SettingsHarness : public CoordinatorHarness {
protected:
    WindowContext context()
    {
        return windowContext(*coordinator, preferences, [this] { ++settingsOpened; });
    }
    // Lets queued events and posted deletions run.
    static void pump()
    {
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    int settingsOpened = 0;
};

// The phrases of `count` triggers "phrase 1" ... "phrase n", the odd ones disabled when asked.
inline QList<Phrase> numberedPhrases(int count, bool someDisabled = false)
{
    QList<Phrase> list;
    for (int i = 1; i <= count; ++i)
        list.push_back(phrase(QStringLiteral("phrase %1").arg(i), std::nullopt, !(someDisabled && i % 2 == 1)));
    return list;
}

} // namespace pm::test
