#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <vector>

class QGridLayout;

namespace pm {

class PMText;

// One choice of an option grid: `id` is what a selection hands back.
struct OptionItem {
    QString id;
    QString title;
    QString icon; // symbol name
    QString unavailable; // why this desktop cannot do it; empty when it can
    friend bool operator==(const OptionItem&, const OptionItem&) = default;
};

struct DesktopCommands;

// The window commands and the system controls as options, in picker order,
// each identified by its raw value, titled as the host names them and
// marked where `desktop` lacks them.
std::vector<OptionItem> windowActionOptions(const DesktopCommands& desktop);
std::vector<OptionItem> systemActionOptions(const DesktopCommands& desktop);

// One tile of an option grid: the symbol and the title (one line, cut off)
// at the leading edge of a rounded tile that fills its cell. A click only
// emits clicked(): the caller decides what is selected. An unavailable
// option is drawn dimmed, says why in its tool tip and
// accessible description, and takes no click.
class OptionTile : public QAbstractButton {
    Q_OBJECT
public:
    explicit OptionTile(OptionItem option, bool selected = false, QWidget* parent = nullptr);

    const OptionItem& option() const { return m_option; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    bool isHovered() const { return m_hover; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    OptionItem m_option;
    bool m_selected;
    bool m_hover = false;
};

// A caption in capitals above a grid of tiles, one per option in order,
// filled row by row, and, when any is unavailable, a note under it saying
// which and why. The tile whose id equals selectedID() (exactly) is
// drawn selected; an id that matches none selects none. A click emits
// optionSelected() with the tile's id and changes nothing itself.
class OptionGrid : public QWidget {
    Q_OBJECT
public:
    OptionGrid(const QString& title, std::vector<OptionItem> options, int columns = 3, QWidget* parent = nullptr);

    void setSelectedID(const QString& id);
    QString selectedID() const { return m_selectedID; }
    const std::vector<OptionTile*>& tiles() const { return m_tiles; }
    PMText* caption() const { return m_caption; }
    // The note about unavailable options; null when every one is available.
    PMText* note() const { return m_note; }

signals:
    void optionSelected(const QString& id);

private:
    PMText* m_caption;
    PMText* m_note = nullptr;
    std::vector<OptionTile*> m_tiles;
    QString m_selectedID;
};

} // namespace pm
