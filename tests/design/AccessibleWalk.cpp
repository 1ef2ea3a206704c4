/*
 * Checks a widget's accessibility tree against the words it paints and the controls Tab can reach.
 * walk() flattens the tree into a list of nodes, on which the node, control and fault functions
 * build. To learn what is on screen, paintedTexts() renders a widget into a TextDevice, whose
 * TextEngine keeps the strings and drops the shapes. accessibilityFaults() returns its findings as
 * sentences, and an empty list means that it found none. tabChain() works apart from this and
 * follows Qt's focus chain.
 */
#include "design/AccessibleWalk.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QMetaEnum>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QSet>
#include <QTextItem>
#include <QWidget>

namespace pm::test {

namespace {

// A paint device that keeps only the text drawn on it: what a widget shows in
// words, whichever way it paints them.
class TextEngine final : public QPaintEngine {
public:
    // AllFeatures tells QPainter that nothing has to be emulated, so text is not turned into other
    // shapes for want of a feature before it reaches drawTextItem().
    TextEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTextItem(const QPointF&, const QTextItem& item) override { texts << item.text(); }
    Type type() const override { return QPaintEngine::User; }

    QStringList texts;
};

class TextDevice final : public QPaintDevice {
public:
    explicit TextDevice(QSize size) : m_size(size) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    QStringList texts() const { return m_engine.texts; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt reads this metric as a fixed-point number, so a ratio of 1 is returned as the
            // scale factor itself.
            return int(devicePixelRatioFScale());
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        default:
            return m_size.width() / 4;
        }
    }

private:
    QSize m_size;
    // Mutable because paintEngine() is const but must hand out a pointer through which text gets
    // recorded.
    mutable TextEngine m_engine;
};

// The words a widget paints itself, its children left out.
QStringList paintedTexts(QWidget* widget)
{
    if (widget->size().isEmpty())
        return {};
    TextDevice device(widget->size());
    // Passing empty flags turns off DrawChildren, which render() has on by default. With it, a
    // parent would be held to account for its children's words too.
    widget->render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
    // Whitespace is collapsed here and in the spoken text that accessibilityFaults() compares
    // with, so line breaks and double spaces do not count as differences.
    QStringList words;
    for (const QString& text : device.texts())
        if (!text.trimmed().isEmpty())
            words << text.simplified();
    return words;
}

// Lists a node before its children. seen is shared by the whole walk, so a node reached by two
// routes is listed once and a cycle comes to an end.
void walk(QAccessibleInterface* node, int depth, QList<AccessibleNode>& out, QSet<QAccessibleInterface*>& seen)
{
    if (!node || !node->isValid() || seen.contains(node))
        return;
    seen.insert(node);
    const QAccessible::State state = node->state();
    // Returning here drops the whole subtree, so nothing below an invisible node is listed either.
    if (state.invisible)
        return;
    AccessibleNode entry;
    entry.role = node->role();
    entry.name = node->text(QAccessible::Name);
    entry.description = node->text(QAccessible::Description);
    entry.value = node->text(QAccessible::Value);
    entry.state = state;
    // Null for a node whose object is not a widget; accessibilityFaults() leaves such nodes out of
    // its widget index.
    entry.widget = qobject_cast<QWidget*>(node->object());
    entry.depth = depth;
    out << entry;
    for (int i = 0; i < node->childCount(); ++i)
        walk(node->child(i), depth + 1, out, seen);
}

// The text a screen reader says for a node and its ancestors' words.
QString spoken(const AccessibleNode& node)
{
    return node.name + QLatin1Char(' ') + node.description + QLatin1Char(' ') + node.value;
}

QString describe(const QWidget* widget)
{
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        text += QLatin1Char('#') + widget->objectName();
    return text;
}

} // namespace

// Serves two checks in accessibilityFaults(): nodes with these roles must have a name, and a
// widget that works as a control must have one of these roles.
bool isInteractive(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Link:
    case QAccessible::List:
    case QAccessible::ListItem:
    case QAccessible::MenuItem:
        return true;
    default:
        return false;
    }
}

// valueToKey() returns null for a value that is not a named enumerator, and the number is shown
// instead.
QString roleName(QAccessible::Role role)
{
    const QMetaEnum roles = QMetaEnum::fromType<QAccessible::Role>();
    const char* key = roles.valueToKey(role);
    return key ? QString::fromLatin1(key) : QString::number(role);
}

QList<AccessibleNode> accessibleNodes(QWidget* root)
{
    QList<AccessibleNode> nodes;
    QSet<QAccessibleInterface*> seen;
    walk(QAccessible::queryAccessibleInterface(root), 0, nodes, seen);
    return nodes;
}

QList<AccessibleNode> accessibleControls(QWidget* root)
{
    QList<AccessibleNode> controls;
    for (const AccessibleNode& node : accessibleNodes(root))
        if (isInteractive(node.role))
            controls << node;
    return controls;
}

QStringList accessibilityFaults(QWidget* root)
{
    QStringList faults;
    const QList<AccessibleNode> nodes = accessibleNodes(root);
    // Maps a widget to the position of its node. insert() overwrites, so if several nodes share a
    // widget the last one counts.
    QHash<const QWidget*, int> indexOf;
    for (int i = 0; i < nodes.size(); ++i)
        if (nodes[i].widget)
            indexOf.insert(nodes[i].widget, i);

    for (const AccessibleNode& node : nodes) {
        if (isInteractive(node.role) && node.name.trimmed().isEmpty())
            faults << QStringLiteral("%1 %2 has no name").arg(roleName(node.role), describe(node.widget));
        // A dot without any space is taken as the mark of an id: "save.button" would be reported,
        // "Save as..." would not.
        if (isInteractive(node.role) && node.name.contains(QLatin1Char('.')) && !node.name.contains(QLatin1Char(' ')))
            faults << QStringLiteral("%1 is named by an id: %2").arg(describe(node.widget), node.name);
    }

    // Every widget Tab reaches is a named control in the tree.
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    // findChildren() returns descendants only, so the root has to be added by hand.
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        // Visibility is judged relative to the root, so a hidden ancestor above it does not
        // matter. Separate windows below the root are not checked.
        if (!widget->isVisibleTo(root) || widget->isWindow() && widget != root)
            continue;
        // A widget with a focus proxy hands its focus on and is not a stop itself. Buttons are
        // checked below even if Tab passes them by, for example when they are disabled.
        const bool tabStop = (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && !widget->focusProxy();
        if (tabStop || qobject_cast<QAbstractButton*>(widget)) {
            const auto at = indexOf.find(widget);
            if (at == indexOf.end())
                faults << QStringLiteral("%1 is a control but not in the accessible tree").arg(describe(widget));
            else if (!isInteractive(nodes[*at].role))
                faults << QStringLiteral("%1 is a control but has the role %2")
                              .arg(describe(widget), roleName(nodes[*at].role));
        }
        // Words it paints are said by its own node or an ancestor's.
        const QStringList painted = paintedTexts(widget);
        if (painted.isEmpty())
            continue;
        QString said;
        // The climb ends at the root even if that has a parent of its own, so words said outside
        // the checked tree do not count.
        for (const QWidget* w = widget; w; w = w == root ? nullptr : w->parentWidget())
            if (const auto at = indexOf.find(w); at != indexOf.end())
                said += spoken(nodes[*at]).simplified() + QLatin1Char(' ');
        for (const QString& text : painted) {
            // Glyphs without a letter or a digit (⌘, →) are pictures, said by the control's name.
            if (std::none_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); }))
                continue;
            // An elided line says the start (or end) of its words.
            QString words = text;
            // Without the ellipsis, "Take scree…" becomes "Take scree", which is found within a
            // spoken "Take screenshot".
            words.remove(QChar(0x2026));
            if (!said.contains(words.trimmed(), Qt::CaseInsensitive))
                faults << QStringLiteral("%1 shows \"%2\" but no node says it").arg(describe(widget), text);
        }
    }
    return faults;
}

// The focus chain is a ring that also holds widgets Tab does not stop at, and these are filtered
// out. start itself is not in the result; coming back to it ends the walk.
QList<QWidget*> tabChain(QWidget* start)
{
    QList<QWidget*> chain;
    QWidget* w = start;
    // The bound ends the loop even if the chain never leads back to start.
    for (int guard = 0; guard < 2000; ++guard) {
        w = w->nextInFocusChain();
        if (!w || w == start)
            break;
        // isVisible() is true only when the window itself is shown, so show it before calling this
        // or the list stays empty.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() && !w->focusProxy()
            && w->window() == start->window())
            chain << w;
    }
    return chain;
}

} // namespace pm::test
