/*
 * Stacks a fixed-height header, a one-pixel line and a replaceable content widget that gets the
 * remaining height. The header row ends in a stretch, and accessories are appended after it in the
 * order they are added.
 */
#include "settings/SettingsPageFrame.h"

#include "design/Fonts.h"
#include "design/PMText.h"
#include "design/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace pm {

namespace {

// A widget that fills itself with one colour.
class FilledArea final : public QWidget {
public:
    FilledArea(QColor color, QWidget* parent) : QWidget(parent), m_color(color) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_color);
    }

private:
    QColor m_color;
};

} // namespace

SettingsPageFrame::SettingsPageFrame(const QString& title, const QString& description, QWidget* parent)
    : QWidget(parent)
    , m_header(new FilledArea(PMTheme::panel, this))
    , m_headerRow(new QHBoxLayout(m_header))
    , m_title(new PMText(title, fonts::font(18, QFont::DemiBold, FontDesign::rounded), PMTheme::textPrimary))
    , m_description(new PMText(description, fonts::font(11), PMTheme::textTertiary))
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    m_headerRow->setContentsMargins(headerInsetH, headerInsetV, headerInsetH, headerInsetV);
    m_headerRow->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    // Held to one line, so a long description cannot make the header taller.
    m_description->setMaxLines(1);
    texts->addWidget(m_title);
    texts->addWidget(m_description);
    m_headerRow->addLayout(texts);
    m_headerRow->addStretch(1);
    // The fixed vertical policy keeps the header at its hinted height, leaving spare height to the
    // content.
    m_header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_layout->addWidget(m_header);

    auto* line = new FilledArea(PMTheme::hairline, this);
    line->setFixedHeight(1);
    m_layout->addWidget(line);

    // An empty widget stands in until the page sets its own, so content() is not null after
    // construction.
    setContent(new QWidget(this));
}

void SettingsPageFrame::setDescription(const QString& description) { m_description->setText(description); }

void SettingsPageFrame::addHeaderAccessory(QWidget* accessory)
{
    m_headerRow->addWidget(accessory, 0, Qt::AlignVCenter);
}

void SettingsPageFrame::setContent(QWidget* content)
{
    if (m_content) {
        m_layout->removeWidget(m_content);
        // The old content is deleted at once, so the new one must be a different, non-null widget,
        // and the call must not come from inside the old content.
        delete m_content;
    }
    m_content = content;
    content->setParent(this);
    m_layout->addWidget(content, 1);
}

} // namespace pm
