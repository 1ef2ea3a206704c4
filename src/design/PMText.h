#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

namespace pm {

// Text drawn as plain text, never as markup: "<b>x</b>" shows its tags. Used
// for every caller-given or outside text (triggers, titles, errors), with
// optional wrapping, a line limit and eliding at the end or the start.
class PMText : public QWidget {
    Q_OBJECT
public:
    explicit PMText(const QString& text = {}, const QFont& font = QFont(), const QColor& color = Qt::white,
        QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    void setColor(const QColor& color);
    QColor color() const { return m_color; }
    void setTextFont(const QFont& font);
    // Wraps at word boundaries within the widget's width (or maxTextWidth).
    void setWrap(bool wrap);
    // 0 = no limit. The last allowed line is elided.
    void setMaxLines(int lines);
    // Where a line that does not fit is cut: Qt::ElideRight cuts the end,
    // Qt::ElideLeft the start (keeps the latest words of a caption).
    void setElide(Qt::TextElideMode mode);
    void setAlignment(Qt::Alignment alignment);
    // Caps the width the text asks for (and wraps within).
    void setMaxTextWidth(int width);
    // Points added between two lines, beyond the font's own line spacing.
    void setLineSpacing(double extra);
    double lineSpacing() const { return m_lineSpacing; }
    // An error or a result: assistive technology is alerted when it shows
    // with words, and each time its words change while shown.
    void setAnnounced(bool announced) { m_announced = announced; }
    bool isAnnounced() const { return m_announced; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wrap; }
    int heightForWidth(int width) const override;

    // The lines the text breaks into at `width`, after the line limit.
    QStringList linesFor(int width) const;

signals:
    void textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int naturalWidth() const;
    double linesHeight(int lines) const;

    QString m_text;
    QColor m_color;
    bool m_wrap = false;
    int m_maxLines = 0;
    Qt::TextElideMode m_elide = Qt::ElideRight;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    int m_maxTextWidth = QWIDGETSIZE_MAX;
    double m_lineSpacing = 0;
    bool m_announced = false;
};

} // namespace pm
