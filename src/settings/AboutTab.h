#pragma once

#include "settings/FramedTab.h"

#include <QAbstractButton>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <array>

namespace pm {

class DesktopOpener;
class PMText;

// The version and build the about page shows: the build's values, or "1.0"
// and "1" when the build has none.
QString appVersionString(const QString& version);
QString appBuildString(const QString& build);
// "Version 2.3 · build 118".
QString versionLine(const QString& version, const QString& build);

// The four link addresses: the website, its "/privacy" and "/terms" pages,
// and mail to support. An address that is not a web address with a host (or
// a plain mail address) gives an invalid URL, whose row is then disabled.
struct AboutLinks {
    QUrl website;
    QUrl privacy;
    QUrl terms;
    QUrl support;
};
AboutLinks aboutLinks(const QString& website, const QString& supportAddress);

// One link row: the symbol, the title, and the arrow at the trailing end;
// the whole row is the button.
class LinkRow final : public QAbstractButton {
    Q_OBJECT
public:
    LinkRow(const QString& symbol, const QString& title, QUrl address, QWidget* parent = nullptr);
    const QUrl& address() const { return m_address; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    QUrl m_address;
};

// The about page's content: the icon, name, slogan and version, the links
// and the feature chips.
class AboutPage final : public QWidget {
    Q_OBJECT
public:
    struct Info {
        QString version; // empty: "1.0"
        QString build; // empty: "1"
        QString website;
        QString supportAddress;
    };
    AboutPage(const Info& info, DesktopOpener* opener, QWidget* parent = nullptr);

    PMText* versionView() const { return m_version; }
    const std::array<LinkRow*, 4>& linkRows() const { return m_links; }
    PMText* linkAnswer() const { return m_answer; }
    QWidget* chips() const { return m_chips; }
    QWidget* icon() const { return m_icon; }

signals:
    // After the opener answered for a row (for tests).
    void linkHandled(const QUrl& address);

private:
    void open(const QUrl& address);

    DesktopOpener* m_opener;
    PMText* m_version;
    std::array<LinkRow*, 4> m_links{};
    PMText* m_answer;
    QWidget* m_chips;
    QWidget* m_icon;
};

// The settings tab `about`: its page in the page frame.
class AboutTab final : public FramedTab {
public:
    explicit AboutTab(const WindowContext& context);
};

} // namespace pm
