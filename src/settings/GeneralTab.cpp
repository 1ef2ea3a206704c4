/*
 * Builds the general settings page and keeps its controls in step with what stands behind them.
 * Most controls are bound to preferences, while the login switch asks the login item and is set
 * from its answer after each click. For updates, the button shows a waiting line and starts the
 * check, and the controller's checkFinished signal later replaces that line with the text from
 * updateAnswerText. Both answer lines go through showAnswer, which hides them when their text is
 * empty.
 */
#include "settings/GeneralTab.h"

#include "app/PreferenceCatalog.h"
#include "app/UpdateController.h"
#include "base/AppLog.h"
#include "design/Fonts.h"
#include "design/PMButton.h"
#include "design/PMCard.h"
#include "design/PMInlineToggle.h"
#include "design/PMSettingsRow.h"
#include "design/PMText.h"
#include "design/PreferenceBinding.h"
#include "design/Theme.h"
#include "platform/HostWords.h"
#include "platform/LoginItem.h"
#include "settings/PageSections.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace pm {

namespace {

QFont pillFont() { return fonts::font(11, QFont::DemiBold); }

// A row with its answer line below it.
QWidget* withAnswer(QWidget* row, PMText* answer, QWidget* parent)
{
    // The box becomes the parent of both widgets, so the row may come without one. A hidden answer
    // takes neither height nor spacing in the layout, so the row stands alone until there is
    // something to say.
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(row);
    layout->addWidget(answer);
    answer->setParent(box);
    return box;
}

} // namespace

TargetPill::TargetPill(const QString& title, QWidget* parent) : QAbstractButton(parent)
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
}

// Measures with the font paintEvent draws with, then adds 12 px on each side and 6 px above and
// below: a title 40 px wide and 14 px high gives 64 by 26.
QSize TargetPill::sizeHint() const
{
    const QFontMetrics metrics(pillFont());
    return {metrics.horizontalAdvance(text()) + 24, metrics.height() + 12};
}

void TargetPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so the 1 px border, centred on the outline, falls on whole
    // pixels and is not cut off at the widget's edge.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(bounds, 7, 7);
    if (isChecked()) {
        painter.fillPath(shape, PMTheme::accentGradient(bounds));
    } else {
        painter.fillPath(shape, PMTheme::field);
        painter.setPen(QPen(PMTheme::hairline, 1));
        painter.drawPath(shape);
    }
    painter.setFont(pillFont());
    painter.setPen(isChecked() ? QColor(Qt::white) : PMTheme::textSecondary);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

namespace {

// What "Check now" does here: the check-only updater asks its feed, when one is set.
QString updateSummary(Preferences& preferences)
{
    // Trimmed first, so an address of nothing but spaces counts as unset. The text is made once,
    // with the page: a feed set later changes this line when the page is next built.
    if (catalog::updateFeedURL.read(preferences).trimmed().isEmpty())
        return QStringLiteral("No release feed is set, so there is nothing to check against.");
    return hostWord(HostWord::updateCheckSummary);
}

} // namespace

QString updateAnswerText(const UpdateCheck& check)
{
    switch (check.outcome) {
    case UpdateCheck::Outcome::notConfigured:
        return QStringLiteral("No release feed is set, so nothing was checked.");
    case UpdateCheck::Outcome::upToDate:
        return QStringLiteral("Parlomatic is up to date (the latest version is %1).").arg(check.latestVersion);
    case UpdateCheck::Outcome::available:
        // The two-argument arg fills both places in one pass, so a percent sequence inside the
        // version text is not taken for a placeholder.
        return check.releasePage.isValid()
            ? QStringLiteral("Version %1 is available: %2").arg(check.latestVersion, check.releasePage.toString())
            : QStringLiteral("Version %1 is available.").arg(check.latestVersion);
    case UpdateCheck::Outcome::failed:
        return check.error;
    }
    // For a value no case handles; the empty text then hides the answer line. Leaving out a
    // default lets the compiler warn about an outcome added without its text.
    return {};
}

GeneralPage::GeneralPage(Preferences& preferences, LoginItem* loginItem, UpdateController* updates, QWidget* parent)
    : QWidget(parent)
    , m_loginItem(loginItem)
    , m_updates(updates)
    , m_launchAtLogin(makeSwitch(this))
    , m_sound(makeSwitch(this))
    , m_hud(makeSwitch(this))
    , m_builtIn(new TargetPill(hostWord(HostWord::builtInScreenTitle), this))
    , m_active(new TargetPill(QStringLiteral("Active"), this))
    , m_checkNow(new PMButton(ButtonStyle::secondary, QStringLiteral("Check now"), this))
    , m_loginAnswer(makeAnswerLine(this))
    , m_updateAnswer(makeAnswerLine(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new PageColumn(720, false, this);
    layout->addWidget(page);

    // The switch shows the system's answer, never just the click.
    m_launchAtLogin->setChecked(m_loginItem && m_loginItem->isEnabled());
    m_launchAtLogin->setEnabled(m_loginItem != nullptr);
    // clicked, unlike toggled, is not emitted by setChecked, so setting the switch from the
    // system's answer never asks the login item again.
    connect(m_launchAtLogin, &QAbstractButton::clicked, this, [this](bool checked) { setLaunchAtLogin(checked); });
    if (!m_loginItem)
        showAnswer(m_loginAnswer, QStringLiteral("Starting at login is not available here."), PMTheme::textTertiary);
    page->addSection(QStringLiteral("power"), QStringLiteral("Startup"),
        makeRowsCard({withAnswer(new PMSettingsRow(QStringLiteral("Launch at login"),
                                     QStringLiteral("Open Parlomatic automatically when you log in."), m_launchAtLogin),
            m_loginAnswer, this)}));

    bindPreference(m_sound, preferences, catalog::playSoundOnMatch);
    bindPreference(m_hud, preferences, catalog::showNotchHUD);
    page->addSection(QStringLiteral("bell.badge"), QStringLiteral("Feedback"),
        makeRowsCard({new PMSettingsRow(QStringLiteral("Play sound on match"),
                          QStringLiteral("Short chime when a phrase fires."), m_sound),
            new PMSettingsRow(hostWord(HostWord::hudSwitchTitle), hostWord(HostWord::hudDescription), m_hud)}));

    auto* pills = new QWidget(this);
    auto* pillRow = new QHBoxLayout(pills);
    pillRow->setContentsMargins(0, 0, 0, 0);
    pillRow->setSpacing(6);
    pillRow->addWidget(m_builtIn, 0, Qt::AlignVCenter);
    pillRow->addWidget(m_active, 0, Qt::AlignVCenter);
    // Each pill is paired with the string that stands for it in the preference. These words are
    // data, not labels: changing one would part its pill from a choice already stored.
    bindPreference({{m_builtIn, QStringLiteral("builtIn")}, {m_active, QStringLiteral("active")}}, preferences,
        catalog::hudTarget);
    page->addSection(QStringLiteral("display"), QStringLiteral("Display"),
        makeRowsCard({new PMSettingsRow(QStringLiteral("HUD target screen"),
            QStringLiteral("%1 uses %2; Active follows your current screen.")
                .arg(hostWord(HostWord::builtInScreenTitle), hostWord(HostWord::builtInDisplay)),
            pills)}));

    // Only a missing controller disables the button; an empty feed address leaves it clickable.
    m_checkNow->setEnabled(m_updates != nullptr);
    connect(m_checkNow, &QAbstractButton::clicked, this, &GeneralPage::checkForUpdates);
    if (m_updates) {
        // The page is the connection's context, so a check that ends after the page is gone calls
        // nothing here. The bool is ignored: every finished check of the controller is shown,
        // whichever way it was started.
        connect(m_updates, &UpdateController::checkFinished, this, [this](const UpdateCheck& check, bool) {
            showAnswer(m_updateAnswer, updateAnswerText(check),
                check.outcome == UpdateCheck::Outcome::failed ? PMTheme::red : PMTheme::textSecondary);
        });
    }
    page->addSection(QStringLiteral("arrow.down.circle"), QStringLiteral("Updates"),
        makeRowsCard(
            {withAnswer(new PMSettingsRow(QStringLiteral("Check for updates"), updateSummary(preferences), m_checkNow),
                m_updateAnswer, this)}));
}

void GeneralPage::setLaunchAtLogin(bool enabled)
{
    // Keeps the switch quiet until the method returns, so the setChecked calls below are not
    // reported as further changes.
    const QSignalBlocker blocker(m_launchAtLogin);
    if (!m_loginItem) {
        m_launchAtLogin->setChecked(false);
        return;
    }
    const Status status = m_loginItem->setEnabled(enabled);
    if (!status) {
        appLog::coordinator().error("Launch at login failed: %1", {pub(status.error())});
        showAnswer(m_loginAnswer, status.error(), PMTheme::red);
    } else {
        // The empty text hides the line and so clears the failure of an earlier try.
        showAnswer(m_loginAnswer, QString(), PMTheme::textSecondary);
    }
    // Read back after success and failure alike. If switching on fails and the system still says
    // off, the switch that the click had moved to on goes back to off.
    m_launchAtLogin->setChecked(m_loginItem->isEnabled());
}

void GeneralPage::checkForUpdates()
{
    if (!m_updates)
        return;
    // Set before the check starts: if the controller finished within the call, setting it
    // afterwards would overwrite the result.
    showAnswer(m_updateAnswer, QStringLiteral("Checking…"), PMTheme::textSecondary);
    m_updates->checkForUpdates();
}

GeneralTab::GeneralTab(const WindowContext& context)
    : FramedTab(PMSettingsTab::general, context,
        [](const WindowContext& c) -> QWidget* { return new GeneralPage(c.preferences, c.loginItem, c.updates); })
{
}

} // namespace pm
