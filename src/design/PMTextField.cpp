/*
 * Paints a rounded well and places a frameless, transparent QLineEdit inside it. The text lives
 * only in that line edit: the accessors forward to it and its textChanged is passed on as this
 * widget's own signal. The border depends on the focus of the line edit but is painted here, so an
 * event filter watches for focus changes and asks for a repaint.
 */
#include "design/PMTextField.h"

#include "design/Shapes.h"
#include "design/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

namespace pm {

PMTextField::PMTextField(const QString& placeholder, bool monospaced, QWidget* parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this))
    , m_monospaced(monospaced)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(placeholder);
    m_edit->setFont(fonts::font(13, QFont::Normal, monospaced ? FontDesign::monospaced : FontDesign::standard));
    m_edit->setAttribute(Qt::WA_TranslucentBackground);
    m_edit->setAutoFillBackground(false);
    m_edit->setTextMargins(0, 0, 0, 0);
    QPalette pal = m_edit->palette();
    // Transparent base and window colours let the well painted by the parent show through.
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Window, Qt::transparent);
    pal.setColor(QPalette::Text, PMTheme::textPrimary);
    pal.setColor(QPalette::PlaceholderText, PMTheme::textTertiary);
    pal.setColor(QPalette::Highlight, palette::withAlpha(PMTheme::accent, 0.45));
    pal.setColor(QPalette::HighlightedText, PMTheme::textPrimary);
    // Must follow the general Text colour above, which sets all colour groups and would overwrite
    // this one.
    pal.setColor(QPalette::Disabled, QPalette::Text, PMTheme::textTertiary);
    m_edit->setPalette(pal);
    m_edit->installEventFilter(this);
    // Focus given to the field goes on to the line edit, so callers can call setFocus() on either.
    setFocusProxy(m_edit);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->addWidget(m_edit);
    connect(m_edit, &QLineEdit::textChanged, this, &PMTextField::textChanged);
}

QString PMTextField::text() const { return m_edit->text(); }
void PMTextField::setText(const QString& text) { m_edit->setText(text); }
QString PMTextField::placeholder() const { return m_edit->placeholderText(); }

QSize PMTextField::sizeHint() const
{
    const QSize edit = m_edit->sizeHint();
    // The 24 and 16 are the layout margins, twice 12 and twice 8, and must change with them. An
    // edit 15 high gives 31 and is raised to 34; one 20 high gives 36.
    return {edit.width() + 24, std::max(34, edit.height() + 16)};
}

QSize PMTextField::minimumSizeHint() const { return {60, sizeHint().height()}; }

bool PMTextField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    // The filter only observes: the event still goes on to the line edit, which needs it for its
    // cursor.
    return QWidget::eventFilter(watched, event);
}

void PMTextField::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor border = m_edit->hasFocus() ? palette::withAlpha(PMTheme::accent, 0.7) : PMTheme::hairline;
    // This dims the well and its border only. The line edit paints itself and shows the disabled
    // state through its palette.
    if (!isEnabled())
        p.setOpacity(0.6);
    shapes::fillAndBorder(p, QRectF(rect()), 8, PMTheme::field, border, 1);
}

} // namespace pm
