#pragma once

#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

namespace pm {

class PMText;

// The frame every settings page is built in: a header bar on the panel colour
// with the page's title above a one-line description (and, at its trailing
// end, whatever the page adds there), a hairline across the full width, then
// the page's content, which takes the rest of the height.
class SettingsPageFrame : public QWidget {
    Q_OBJECT
public:
    SettingsPageFrame(const QString& title, const QString& description, QWidget* parent = nullptr);

    void setDescription(const QString& description);
    // Appended to the header's row after the free space, 12 points apart.
    void addHeaderAccessory(QWidget* accessory);
    // Replaces the content (the frame takes ownership); it fills the space below the line.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    PMText* titleView() const { return m_title; }
    PMText* descriptionView() const { return m_description; }
    QWidget* header() const { return m_header; }

    static constexpr int headerInsetH = 22;
    static constexpr int headerInsetV = 16;

private:
    QWidget* m_header;
    QHBoxLayout* m_headerRow;
    PMText* m_title;
    PMText* m_description;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
};

} // namespace pm
