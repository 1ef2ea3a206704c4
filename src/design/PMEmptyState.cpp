/*
 * Builds a column that stays centred in whatever space it gets: a painted emblem, a title, a
 * wrapped message and perhaps a button. Everything is assembled once in the constructor, and
 * whether the button exists is settled there too, so ctaButton() returns null when the label or
 * the action was empty. A click runs the stored callback.
 */
#include "design/PMEmptyState.h"

#include "design/PMButton.h"
#include "design/PMText.h"
#include "design/Symbols.h"
#include "design/Theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace pm {

namespace {

// Disc 88, ring 108 (stroke centred on its edge), symbol 32 medium.
class Emblem : public QWidget {
public:
    Emblem(const QString& icon, QWidget* parent) : QWidget(parent), m_icon(icon)
    {
        // The ring sets this size: radius 54 plus half of its 1.5 stroke is 54.75, so it spans
        // 109.5 and fits in 110 without being clipped.
        setFixedSize(110, 110);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The centre is taken in floating point: QRectF gives (55, 55) here, while the integer
        // QRect::center() would give (54, 54) and shift both circles.
        const QPointF c = QRectF(rect()).center();
        p.setPen(Qt::NoPen);
        p.setBrush(PMTheme::accentSoft);
        p.drawEllipse(c, 44, 44);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(palette::withAlpha(PMTheme::accent, 0.3), 1.5));
        p.drawEllipse(c, 54, 54);
        symbols::paint(p, m_icon, QRectF(rect()), 32, QFont::Medium, PMTheme::accent);
    }

private:
    QString m_icon;
};

} // namespace

PMEmptyState::PMEmptyState(const QString& icon, const QString& title, const QString& message, const QString& ctaLabel,
    const QString& ctaIcon, std::function<void()> onCTA, QWidget* parent)
    : QWidget(parent)
    , m_emblem(new Emblem(icon, this))
    , m_title(new PMText(title, fonts::font(17, QFont::DemiBold, FontDesign::rounded), PMTheme::textPrimary, this))
    , m_message(new PMText(message, fonts::font(12, QFont::Normal), PMTheme::textSecondary, this))
    , m_onCTA(std::move(onCTA))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_title->setAlignment(Qt::AlignCenter);
    m_message->setWrap(true);
    m_message->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_message->setMaxTextWidth(340);
    m_message->setMaximumWidth(340);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // This stretch and the equal one at the end share the spare height, which keeps the group
    // vertically centred.
    column->addStretch(1);
    column->addWidget(m_emblem, 0, Qt::AlignHCenter);
    column->addSpacing(14);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(m_title, 0, Qt::AlignHCenter);
    texts->addWidget(m_message, 0, Qt::AlignHCenter);
    column->addLayout(texts);
    // The test reads the member because the onCTA parameter has already been moved from.
    if (!ctaLabel.isEmpty() && m_onCTA) {
        m_cta = new PMButton(ButtonStyle::primary, ctaLabel, this);
        if (!ctaIcon.isEmpty())
            m_cta->setSymbol(ctaIcon);
        connect(m_cta, &QAbstractButton::clicked, this, [this] { m_onCTA(); });
        column->addSpacing(14 + 4);
        column->addWidget(m_cta, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
}

} // namespace pm
