#pragma once

#include <QWidget>

#include <functional>

class QSpacerItem;

namespace pm {

class PMButton;
class PMText;
class SymbolView;

// One permission row: icon well, title with a Granted / Required status,
// subtitle (at most two lines, never squeezed), and while not granted a
// call-to-action button. Green while granted, yellow otherwise.
class PMPermissionCard : public QWidget {
    Q_OBJECT
public:
    PMPermissionCard(const QString& icon, const QString& title, const QString& subtitle, bool granted,
        const QString& ctaLabel, const QString& ctaIcon, std::function<void()> onCTA, QWidget* parent = nullptr);

    void setGranted(bool granted);
    bool isGranted() const { return m_granted; }
    QColor stateColor() const;
    QString statusText() const;
    PMButton* ctaButton() const { return m_cta; }
    PMText* subtitleView() const { return m_subtitle; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    bool m_granted;
    std::function<void()> m_onCTA;
    QWidget* m_well;
    PMText* m_title;
    SymbolView* m_statusIcon;
    PMText* m_status;
    PMText* m_subtitle;
    PMButton* m_cta;
    QSpacerItem* m_ctaGap;
};

} // namespace pm
