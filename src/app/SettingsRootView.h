#pragma once

#include "app/WindowContext.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace pm {

// The settings window's root view, for now the least the program needs: the
// listening state with its switch, the permissions with their buttons, where
// the phrase file is, and a way to quit when the desktop has no tray. The
// settings window's own pages replace it.
class SettingsRootView final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsRootView(const WindowContext& context, QWidget* parent = nullptr);

private:
    void refresh();

    WindowContext m_context;
    QLabel* m_listening;
    QPushButton* m_toggle;
    QLabel* m_permissions;
    QPushButton* m_allow;
    QLabel* m_phrases;
};

} // namespace pm
