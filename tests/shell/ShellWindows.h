#pragma once

#include "platform/Applications.h"
#include "platform/HotKeyGrabber.h"
#include "platform/LoginItem.h"
#include "program/ProgramWindows.h"

#include <functional>
#include <memory>

namespace pm::test {

// The program's windows as main wires them, with the host's pieces replaced:
// the tray and the global shortcut as the test says, the applications and login
// item the test gives, no opener or mail program, square windows.
class ShellWindows : public ProgramWindows {
public:
    using ProgramWindows::ProgramWindows;

    bool tray = true;
    std::shared_ptr<ApplicationCatalog> catalog;
    std::shared_ptr<LoginItem> loginItem;
    // None: no global shortcut.
    std::function<std::unique_ptr<HotKeyGrabber>()> grabber;

protected:
    bool trayAvailable() override { return tray; }
    std::unique_ptr<HotKeyGrabber> makeHotKeyGrabber() override { return grabber ? grabber() : nullptr; }
    std::shared_ptr<ApplicationCatalog> makeApplications() override { return catalog; }
    std::shared_ptr<DesktopOpener> makeOpener() override { return nullptr; }
    std::shared_ptr<LoginItem> makeLoginItem() override { return loginItem; }
    std::shared_ptr<MailComposer> makeMail() override { return nullptr; }
    bool translucentWindows() override { return false; }
    QString soundsFolder() override { return {}; }
};

} // namespace pm::test
