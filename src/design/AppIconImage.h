#pragma once

#include <QColor>
#include <QIcon>
#include <QWidget>

namespace pm {

// An application's icon scaled to fit its frame (aspect kept, smooth), or
// when none can be had the fallback symbol in the dimmed secondary colour.
// By default it shows the running application's own icon; given a desktop
// entry ID ("org.gnome.Nautilus") it shows that application's icon.
class AppIconImage : public QWidget {
    Q_OBJECT
public:
    explicit AppIconImage(const QString& fallbackSymbol = QStringLiteral("app"), QWidget* parent = nullptr);

    void setDesktopEntry(const QString& desktopId);
    QString desktopEntry() const { return m_desktopId; }
    // An explicit icon wins over the application's and the entry's.
    void setIcon(const QIcon& icon);
    void setFallbackColor(const QColor& color);
    QString fallbackSymbol() const { return m_fallbackSymbol; }
    // True while the fallback symbol is shown.
    bool showsFallback() const;

    // The icon a desktop entry names (its Icon key, a theme name or a path), or
    // a null icon when the entry or its icon cannot be found.
    static QIcon iconForDesktopEntry(const QString& desktopId);
    // The icon an entry's Icon key names: a theme name or an absolute path.
    static QIcon iconForKey(const QString& icon);
    // The path of a desktop entry in the XDG applications folders, or empty.
    static QString desktopEntryPath(const QString& desktopId);

    QSize sizeHint() const override { return {64, 64}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon currentIcon() const;

    QString m_fallbackSymbol;
    QString m_desktopId;
    QIcon m_entryIcon;
    QIcon m_explicit;
    QColor m_fallbackColor;
};

} // namespace pm
