#pragma once

#include <QWidget>

#include <functional>

namespace pm {

class PMButton;
class PMText;

// A placeholder that fills the space it is given, centred: an emblem (disc,
// ring and symbol), a title, a message, and a call-to-action button only when
// both a label and an action are given.
class PMEmptyState : public QWidget {
    Q_OBJECT
public:
    PMEmptyState(const QString& icon, const QString& title, const QString& message, const QString& ctaLabel = {},
        const QString& ctaIcon = {}, std::function<void()> onCTA = {}, QWidget* parent = nullptr);

    PMButton* ctaButton() const { return m_cta; }
    PMText* titleView() const { return m_title; }
    PMText* messageView() const { return m_message; }
    QWidget* emblem() const { return m_emblem; }

private:
    QWidget* m_emblem;
    PMText* m_title;
    PMText* m_message;
    PMButton* m_cta = nullptr;
    std::function<void()> m_onCTA;
};

} // namespace pm
