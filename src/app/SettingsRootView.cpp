/*
 * Builds the settings window's plain page and keeps its texts in step with the services in the
 * window context. The constructor lays out the widgets, routes button clicks to the listening
 * control and the permission manager, and connects their change signals to one refresh, which
 * reads the state anew and rewrites the labels. Clicks don't touch the labels themselves; the page
 * changes when a service signals.
 */
#include "app/SettingsRootView.h"

#include "app/AppCoordinator.h"
#include "app/ListeningControl.h"
#include "app/PermissionManager.h"
#include "core/PhraseStore.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pm {

namespace {

QLabel* plainLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Qt would otherwise guess whether a text is markup; plain format shows paths and status texts
    // literally.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

SettingsRootView::SettingsRootView(const WindowContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    auto* layout = new QVBoxLayout(this);
    auto* title = plainLabel(this);
    title->setText(QStringLiteral("Parlomatic"));
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    title->setFont(big);
    layout->addWidget(title);

    m_listening = plainLabel(this);
    m_toggle = new QPushButton(this);
    layout->addWidget(m_listening);
    layout->addWidget(m_toggle);

    m_permissions = plainLabel(this);
    m_allow = new QPushButton(QStringLiteral("Allow Microphone and Speech Recognition"), this);
    layout->addWidget(m_permissions);
    layout->addWidget(m_allow);

    m_phrases = plainLabel(this);
    layout->addWidget(m_phrases);
    layout->addStretch(1);
    auto* quit = new QPushButton(QStringLiteral("Quit Parlomatic"), this);
    layout->addWidget(quit, 0, Qt::AlignRight);
    connect(quit, &QPushButton::clicked, qApp, &QApplication::quit);

    ListeningControl& listening = m_context.listening;
    connect(m_toggle, &QPushButton::clicked, &listening, &ListeningControl::toggleListening);
    connect(m_allow, &QPushButton::clicked, this, [this] {
        // The answer may come after this view is gone, so the callback holds the listening
        // control, which outlives every window, and not the view.
        ListeningControl* listening = &m_context.listening;
        m_context.permissions.requestMicrophoneAndSpeech([listening](bool granted) {
            if (granted)
                listening->startListening();
        });
    });
    connect(&listening, &ListeningControl::isListeningChanged, this, &SettingsRootView::refresh);
    connect(&listening, &ListeningControl::lastStateChanged, this, &SettingsRootView::refresh);
    connect(&m_context.permissions, &PermissionManager::changed, this, &SettingsRootView::refresh);
    // Fills the labels for the first time, so it must come after all widgets exist.
    refresh();
}

void SettingsRootView::refresh()
{
    const bool on = m_context.listening.isListening();
    // Both values go into one arg call, so a percent sign followed by a digit in the status text
    // is not taken for a placeholder.
    m_listening->setText(
        QStringLiteral("%1 — %2").arg(on ? QStringLiteral("Listening") : QStringLiteral("Not listening"),
            AppCoordinator::statusText(m_context.listening.lastState())));
    m_toggle->setText(on ? QStringLiteral("Mute") : QStringLiteral("Unmute"));

    PermissionManager& p = m_context.permissions;
    m_permissions->setText(QStringLiteral("Microphone: %1 · Speech recognition: %2 · Posting keys: %3")
                               .arg(permissionStatusName(p.microphone()), permissionStatusName(p.speech()),
                                   permissionStatusName(p.postEvent())));
    // The button asks for microphone and speech only, so a missing right to post keys does not
    // keep it visible.
    m_allow->setVisible(p.microphone() != PermissionStatus::granted || p.speech() != PermissionStatus::granted);

    const auto count = m_context.phrases.phrases().size();
    // The path goes in last, so nothing in it can be replaced by a later arg.
    m_phrases->setText(QStringLiteral("%1 phrase(s) in %2").arg(count).arg(Paths::phraseFile()));
}

} // namespace pm
