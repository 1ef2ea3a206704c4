/*
 * Lets the user put a keyboard shortcut together from four modifier chips and a list of keys, with
 * a preview of the result. The picker's m_keyCode and m_modifiers hold the state: a chip click or
 * a menu choice changes them, refresh() copies them to the chips, the key button and the preview,
 * and shortcutChanged() goes out last. The chips and the button only show what refresh() tells
 * them. Having no key is an empty optional and not code 0, because 0 is a real key.
 */
#include "editor/ShortcutPicker.h"

#include "core/KeyTable.h"
#include "design/Accessibility.h"
#include "design/Fonts.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/Theme.h"
#include "editor/KeyNames.h"
#include "editor/SheetWidgets.h"
#include "platform/HostWords.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <array>
#include <cmath>

namespace pm {

namespace {

// Built on the first call, not at program start, and kept until the program ends, so the span from
// modifierChips() stays valid. The order here is the order of the chips in the row.
const std::array<ModifierChipSpec, 4>& chipTable()
{
    static const std::array<ModifierChipSpec, 4> table{{
        {hostWord(HostWord::controlKey), ModifierSet::control()},
        {hostWord(HostWord::optionKey), ModifierSet::option()},
        {hostWord(HostWord::shiftKey), ModifierSet::shift()},
        {hostWord(HostWord::commandKey), ModifierSet::command()},
    }};
    return table;
}

QFont previewFont() { return fonts::font(13, QFont::Medium, FontDesign::monospaced); }
QFont keyFont() { return fonts::font(13); }
QFont chipFont() { return fonts::font(11, QFont::DemiBold); }

// The preview pill: text padded 8 by 4 on a faint rounded rectangle 6.
class ComboPreview : public QWidget {
public:
    explicit ComboPreview(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }
    void setText(const QString& text)
    {
        m_text = text;
        setAccessibleName(text);
        // The size hint depends on the text, so the layout is told as well; update() covers a new
        // text of the same size.
        updateGeometry();
        update();
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF fm(previewFont());
        return {int(std::ceil(fm.horizontalAdvance(m_text) + 16)), int(std::ceil(fm.height() + 8))};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        shapes::fillAndBorder(p, QRectF(rect()), 6, Theme::fill, Theme::hairline, 0.5);
        p.setFont(previewFont());
        p.setPen(Theme::textPrimary);
        p.drawText(QRectF(rect()), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedSize(1, 22); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Theme::hairline); }
};

// The entry of the table with this code, if any.
const KeyOption* tableEntry(std::uint16_t code)
{
    for (const KeyOption& k : KeyOption::all())
        if (k.code == code)
            return &k;
    return nullptr;
}

} // namespace

std::span<const ModifierChipSpec> modifierChips() { return chipTable(); }

// `wasOn` is the state before the click, so the flag is taken out when true and put in when false:
// {control, shift} with shift and true gives {control}.
ModifierSet toggledModifier(ModifierSet set, ModifierSet flag, bool wasOn)
{
    if (wasOn)
        set.remove(flag);
    else
        set.insert(flag);
    return set;
}

QString comboText(std::optional<std::uint16_t> keyCode, ModifierSet modifiers)
{
    QStringList parts = modifierNames(modifiers);
    // A code the table does not list adds nothing, as does no key at all. The joiner stands
    // between parts, so modifiers alone leave none at the end.
    if (const KeyOption* key = keyCode ? tableEntry(*keyCode) : nullptr)
        parts.append(key->label);
    return parts.join(hostWord(HostWord::shortcutJoiner));
}

bool showsCombo(std::optional<std::uint16_t> keyCode, ModifierSet modifiers)
{
    return keyCode.has_value() || !modifiers.isEmpty();
}

ModifierChip::ModifierChip(const ModifierChipSpec& spec, QWidget* parent) : QAbstractButton(parent), m_spec(spec)
{
    setText(spec.label);
    // setText() turns a letter marked with & into a shortcut, so clearing it has to come after.
    setShortcut(QKeySequence());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(sizeHint());
    setAccessibleName(spec.label);
    // A modifier is held or not: a check box, checked while on.
    a11y::setRole(this, QAccessible::CheckBox);
    a11y::setSelected(this, m_on);
}

QSize ModifierChip::sizeHint() const
{
    const double text = QFontMetricsF(chipFont()).horizontalAdvance(m_spec.label);
    return {std::max(40, int(std::ceil(text + 14))), 36};
}

void ModifierChip::setOn(bool on)
{
    // refresh() calls this on all four chips after each change, so an unchanged chip is neither
    // repainted nor reported again.
    if (m_on == on)
        return;
    m_on = on;
    a11y::setSelected(this, on);
    update();
}

void ModifierChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const QPainterPath shape = shapes::continuousRoundedRect(bounds, 8);
    p.fillPath(shape, m_on ? QBrush(Theme::gradient(bounds)) : QBrush(Theme::fill));
    // The outline lies over the fill, centred on the edge as a stroke of the shape.
    p.strokePath(shape, QPen(Theme::hairline, 0.5));

    p.setFont(chipFont());
    p.setPen(m_on ? QColor(Qt::white) : Theme::textSecondary);
    p.drawText(bounds, Qt::AlignCenter, m_spec.label);
    if (hasFocus()) {
        p.setPen(QPen(palette::withAlpha(Theme::textPrimary, 0.6), 1));
        // One point inside the edge, with the radius less by the same 1 to run parallel; no brush
        // is set, so only the outline is drawn.
        p.drawPath(shapes::continuousRoundedRect(bounds.adjusted(1, 1, -1, -1), 7));
    }
}

KeyMenuButton::KeyMenuButton(QWidget* parent) : QAbstractButton(parent)
{
    setShortcut(QKeySequence());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMinimumWidth(140);
    setMaximumWidth(180);
}

void KeyMenuButton::setLabel(const QString& label, bool placeholder)
{
    setText(label);
    // Named by what it picks, then the key picked (none yet: its prompt).
    setAccessibleName(placeholder ? QStringLiteral("Key: none") : QStringLiteral("Key: ") + label);
    m_placeholder = placeholder;
    update();
}

QSize KeyMenuButton::sizeHint() const
{
    const QFontMetricsF fm(keyFont());
    return {160, int(std::ceil(fm.height() + 10))};
}

QSize KeyMenuButton::minimumSizeHint() const { return {140, sizeHint().height()}; }

void KeyMenuButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    shapes::fillAndBorder(p, bounds, 6, isDown() ? Theme::hairline : Theme::fill,
        hasFocus() ? palette::withAlpha(Theme::textPrimary, 0.5) : Theme::hairline, 1);
    const double chevron = symbols::boxSide(9);
    const QFontMetricsF fm(keyFont());
    // Left margin, chevron, gap and right margin come off the width. Were the chevron 12 wide, a
    // button 160 wide would leave 160 - 10 - 12 - 8 - 10 = 120, and a longer label is elided.
    const double room = width() - 10 - chevron - 8 - 10;
    p.setFont(keyFont());
    p.setPen(m_placeholder ? Theme::textSecondary : Theme::textPrimary);
    p.drawText(QPointF(10, (height() - fm.height()) / 2 + fm.ascent()), fm.elidedText(text(), Qt::ElideRight, room));
    symbols::paint(p, QStringLiteral("chevron.up.chevron.down"),
        QRectF(width() - 10 - chevron, (height() - chevron) / 2, chevron, chevron), 9, QFont::DemiBold,
        Theme::textSecondary);
}

ShortcutPicker::ShortcutPicker(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    for (int i = 0; i < 4; ++i) {
        auto* chip = new ModifierChip(chipTable()[i], this);
        m_chips[i] = chip;
        row->addWidget(chip, 0, Qt::AlignVCenter);
        connect(chip, &QAbstractButton::clicked, this, [this, chip] {
            // The chip does not toggle itself, so isOn() still tells the state before the click;
            // refresh() then sets the chip from m_modifiers.
            m_modifiers = toggledModifier(m_modifiers, chip->spec().flag, chip->isOn());
            refresh();
            emit shortcutChanged(m_keyCode, m_modifiers);
        });
    }
    row->addWidget(new Divider(this), 0, Qt::AlignVCenter);
    m_keyButton = new KeyMenuButton(this);
    row->addWidget(m_keyButton, 0, Qt::AlignVCenter);
    connect(m_keyButton, &QAbstractButton::clicked, this, &ShortcutPicker::popUpMenu);
    m_preview = new ComboPreview(this);
    row->addWidget(m_preview, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // Must come last: refresh() uses the four chips, the key button and the preview, which all
    // have to exist.
    refresh();
}

// Emits nothing, so a caller can load a stored shortcut without being told of a change it made
// itself.
void ShortcutPicker::setShortcut(std::optional<std::uint16_t> keyCode, ModifierSet modifiers)
{
    m_keyCode = keyCode;
    m_modifiers = modifiers;
    refresh();
}

void ShortcutPicker::refresh()
{
    for (ModifierChip* chip : m_chips)
        chip->setOn(m_modifiers.contains(chip->spec().flag));
    const bool placeholder = !m_keyCode;
    m_keyButton->setLabel(placeholder ? QStringLiteral("Pick a key\u2026") : keyLabel(*m_keyCode), placeholder);
    static_cast<ComboPreview*>(m_preview)->setText(comboText(m_keyCode, m_modifiers));
    m_preview->setVisible(showsCombo(m_keyCode, m_modifiers));
}

void ShortcutPicker::popUpMenu()
{
    if (m_menu)
        return;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_menu = menu;
    QAction* current = nullptr;
    for (const KeyGroup& group : keyGroups()) {
        // A title the keyboard passes over.
        menu->addAction(group.title)->setEnabled(false);
        for (const KeyOption& key : group.options) {
            QAction* action = menu->addAction(key.label);
            action->setCheckable(true);
            // Only a key chosen is ticked: none before (code 0 is A).
            const bool chosen = m_keyCode == key.code && !current;
            // Once a row is ticked `current` is set, so a code listed again in a later group is
            // not ticked twice.
            action->setChecked(chosen);
            if (chosen)
                current = action;
            action->setData(key.code);
            // The code is copied, because `key` is a loop variable and the action fires after the
            // loop has ended.
            connect(action, &QAction::triggered, this, [this, code = key.code] { chooseKey(code); });
        }
    }
    // As high as the screen leaves under the button, at most 360.
    const QPoint below = m_keyButton->mapToGlobal(QPoint(0, m_keyButton->height()));
    const QScreen* screen = m_keyButton->screen();
    // With the screen's bottom at 1000 and the button's at 700, room is 292 and is used as it is;
    // with the button's at 900 it is 92 and becomes 200.
    const int room = screen ? screen->availableGeometry().bottom() - below.y() - 8 : 360;
    styleSheetMenu(*menu, std::clamp(room, 200, 360));
    connect(menu, &QObject::destroyed, this, [this, menu] {
        if (m_menu == menu)
            m_menu = nullptr;
    });
    // WA_DeleteOnClose acts on a close, so hiding is made to close the menu too.
    connect(menu, &QMenu::aboutToHide, menu, &QWidget::close);
    // Qt places a list taller than the screen at the screen's top (placed by
    // the chosen row, higher still): it is hung from the button again, and
    // scrolls within its height.
    menu->popup(below);
    menu->move(below);
}

// Follows the order of a chip click: state, widgets, then the signal, so a listener finds the
// picker already up to date. Picking the key that is already chosen emits too.
void ShortcutPicker::chooseKey(std::optional<std::uint16_t> code)
{
    m_keyCode = code;
    refresh();
    emit shortcutChanged(m_keyCode, m_modifiers);
}

} // namespace pm
