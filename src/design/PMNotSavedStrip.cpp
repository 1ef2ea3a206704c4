/*
 * Shows a save problem as red text on a tinted band and takes no room while there is none. The
 * constructor fixes the colours and starts hidden; after that setProblem alone drives both words
 * and visibility.
 */
#include "design/PMNotSavedStrip.h"

#include "design/Fonts.h"
#include "design/PMText.h"
#include "design/Theme.h"

#include <QHBoxLayout>

namespace pm {

PMNotSavedStrip::PMNotSavedStrip(QWidget* parent)
    : QWidget(parent)
    , m_text(new PMText(QString(), fonts::font(12, QFont::Medium), PMTheme::red, this))
{
    setAutoFillBackground(true);
    const QColor red = PMTheme::red, under = PMTheme::windowBackground;
    // Blends one channel into an opaque colour: 200 over 100 gives 24 + 88 = 112.
    const auto over = [](int top, int bottom) { return qRound(top * 0.12 + bottom * 0.88); };
    QPalette strip = palette();
    strip.setColor(QPalette::Window,
        QColor(over(red.red(), under.red()), over(red.green(), under.green()), over(red.blue(), under.blue())));
    setPalette(strip);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(22, 8, 22, 8);
    m_text->setObjectName(QStringLiteral("saveError"));
    m_text->setWrap(true);
    m_text->setAccessibleName(QStringLiteral("Not saved"));
    m_text->setAnnounced(true);
    row->addWidget(m_text, 1);
    hide();
}

void PMNotSavedStrip::setProblem(const QString& problem)
{
    // The words change before the visibility, so the strip never appears with an earlier problem's
    // text.
    m_text->setText(problem.isEmpty() ? QString() : QStringLiteral("Not saved: ") + problem);
    setVisible(!problem.isEmpty());
}

} // namespace pm
