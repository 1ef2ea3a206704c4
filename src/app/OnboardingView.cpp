/*
 * Builds the welcome page and runs its two ways out. The allow button sends one joint request to
 * the permission manager, whose answer may come at once or later; when both are granted, finish()
 * records onboarding as done, starts listening, closes the onboarding windows and opens the
 * settings. The other button closes the window and records nothing.
 */
#include "app/OnboardingView.h"

#include "app/ListeningControl.h"
#include "app/PermissionManager.h"
#include "app/PreferenceCatalog.h"
#include "platform/Preferences.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace pm {

OnboardingView::OnboardingView(const WindowContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(48, 48, 48, 48);
    auto* title = new QLabel(QStringLiteral("Welcome to Parlomatic"), this);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 2);
    big.setBold(true);
    title->setFont(big);
    auto* text = new QLabel(QStringLiteral("Say a phrase, and Parlomatic does what you bound to it: a key "
                                           "combination, an application, a web page. It listens to the "
                                           "microphone and recognises speech on this computer, offline."),
        this);
    text->setWordWrap(true);
    text->setTextFormat(Qt::PlainText);
    auto* start = new QPushButton(QStringLiteral("Allow Microphone and Speech Recognition"), this);
    start->setDefault(true);
    auto* later = new QPushButton(QStringLiteral("Not Now"), this);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addStretch(1);
    layout->addWidget(start);
    layout->addWidget(later);

    start->setObjectName(QStringLiteral("allow"));
    connect(start, &QPushButton::clicked, this, [this] {
        // The answer may arrive after this view is gone; the guarded pointer is then null and
        // nothing is finished.
        QPointer<OnboardingView> self(this);
        m_context.permissions.requestMicrophoneAndSpeech([self](bool granted) {
            // Refused: the window stays, so the user can change their mind.
            if (self && granted)
                self->finish();
        });
    });
    connect(later, &QPushButton::clicked, this, [this] { window()->close(); });
}

void OnboardingView::finish()
{
    catalog::hasCompletedOnboarding.write(m_context.preferences, true);
    // Both permissions are granted by now, which startListening() needs.
    m_context.listening.startListening();
    // The identifier is compared with the object names of top-level windows, so every one that
    // bears it closes, not just the one holding this view.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(windowIdentifier))
            w->close();
    if (m_context.openSettings)
        m_context.openSettings();
}

} // namespace pm
