// The program's entry: everything is built here, in one fixed order.
//   1. crash handlers, before anything can crash;
//   2. the application object;
//   3. the single-instance check: a later start hands over and exits;
//   4. the default preferences, before anything reads a preference;
//   5. the coordinator with its services;
//   6. the launch work: log lines, tray, global shortcut, onboarding.

#include "app/CrashLog.h"
#include "app/SingleInstance.h"
#include "app/UpdateController.h"
#include "platform/Paths.h"
#include "platform/Preferences.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    pm::crashlog::install(pm::Paths::crashesFolder());

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Parlomatic"));
    QApplication::setApplicationVersion(QStringLiteral(PARLOMATIC_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);

    pm::SingleInstance instance;
    switch (instance.claim()) {
    case pm::SingleInstance::Role::primary:
        break;
    case pm::SingleInstance::Role::handedOver:
        return 0;
    case pm::SingleInstance::Role::failed:
        std::fprintf(stderr, "parlomatic: %s\n", qPrintable(instance.error()));
        return 1;
    }

    pm::Preferences& preferences = pm::Preferences::shared();
    preferences.registerDefaults();
    preferences.registerDefault(QString::fromLatin1(pm::prefs::updateFeedURL), QString());

    return QApplication::exec();
}
