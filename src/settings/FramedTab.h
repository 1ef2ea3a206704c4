#pragma once

#include "settings/BasicSettingsTab.h"

#include <functional>

class QWidget;

namespace pm {

// A tab whose page is the page frame around the content `makeContent`
// builds with the window's context, afresh for each selection.
class FramedTab : public BasicSettingsTab {
public:
    using Content = std::function<QWidget*(const WindowContext& context)>;
    FramedTab(PMSettingsTab tab, const WindowContext& context, Content makeContent);
    QWidget* buildPage(QWidget* parent) override;

private:
    Content m_makeContent;
};

} // namespace pm
