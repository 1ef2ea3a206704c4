#include "actions/RealCGEventPoster.h"
#include "platform/Keyboard.h"
#include "platform/linux/uinput/UInputKeyInjector.h"

#include <gtest/gtest.h>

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
    RealCGEventPoster poster(std::move(injector));
    EXPECT_FALSE(poster.isTrusted());
    const ActionResult r = poster.post(0, ModifierSet::command());
    EXPECT_TRUE(errorText(r).contains(path)) << errorText(r).toStdString();
    EXPECT_FALSE(poster.postChord(QStringLiteral("Super+L")).isSuccess());
}

} // namespace
} // namespace pm
