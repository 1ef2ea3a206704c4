#pragma once

#include "core/ModifierSet.h"

#include <QAbstractButton>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <span>

class QMenu;

namespace pm {

class SymbolView;

// The four modifier chips, in their order on screen, labelled with the
// host's names of the keys. The function flag has no chip.
struct ModifierChipSpec {
    QString label; // "Ctrl"
    ModifierSet flag;
};
std::span<const ModifierChipSpec> modifierChips();

// A chip tap: removes the flag when the chip was on, inserts it otherwise;
// every other bit, the function flag and unknown ones included, stays.
ModifierSet toggledModifier(ModifierSet set, ModifierSet flag, bool wasOn);
// The preview's text: the names of the flags present, then the label of a
// key of the table, joined as shortcutText() joins them; a code outside the
// table adds nothing.
QString comboText(std::optional<std::uint16_t> keyCode, ModifierSet modifiers);
// Whether the preview shows: a key chosen (code 0 is A), or any modifier.
bool showsCombo(std::optional<std::uint16_t> keyCode, ModifierSet modifiers);

// One modifier chip: the key's name in a rounded chip 36 high and at least
// 40 wide, white on the gradient when on. Clicking only emits clicked().
class ModifierChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit ModifierChip(const ModifierChipSpec& spec, QWidget* parent = nullptr);
    const ModifierChipSpec& spec() const { return m_spec; }
    void setOn(bool on);
    bool isOn() const { return m_on; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ModifierChipSpec m_spec;
    bool m_on = false;
};

// The key menu's button: the current key's label (or "Pick a key…") and a
// chevron; a click pops up the menu of the key table by section, in the
// dark palette, as high as fits under the button and scrolled, ticking the
// chosen key only.
class KeyMenuButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit KeyMenuButton(QWidget* parent = nullptr);
    void setLabel(const QString& label, bool placeholder);
    bool showsPlaceholder() const { return m_placeholder; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_placeholder = true;
};

// Sets the key combination of a shortcut step: the four modifier chips, the
// key menu over the fixed key table and a preview of the combination.
// setShortcut() only shows a value and never writes: a key code outside the
// table, or bits that have no chip, stay as they are until the user changes
// that control. Every change the user makes emits shortcutChanged() with the
// whole new value.
class ShortcutPicker : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutPicker(QWidget* parent = nullptr);

    void setShortcut(std::optional<std::uint16_t> keyCode, ModifierSet modifiers);
    std::optional<std::uint16_t> keyCode() const { return m_keyCode; }
    ModifierSet modifiers() const { return m_modifiers; }

    ModifierChip* chip(int index) const { return m_chips[index]; }
    KeyMenuButton* keyButton() const { return m_keyButton; }
    // The menu while it is open (built afresh each time), else null.
    QMenu* openMenu() const { return m_menu; }
    QWidget* preview() const { return m_preview; }

signals:
    void shortcutChanged(std::optional<std::uint16_t> keyCode, ModifierSet modifiers);

private:
    void refresh();
    void popUpMenu();
    void chooseKey(std::optional<std::uint16_t> code);

    std::optional<std::uint16_t> m_keyCode;
    ModifierSet m_modifiers;
    ModifierChip* m_chips[4] = {};
    KeyMenuButton* m_keyButton;
    QWidget* m_preview;
    QMenu* m_menu = nullptr;
};

} // namespace pm
