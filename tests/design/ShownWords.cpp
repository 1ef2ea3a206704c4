/*
 * Collects the texts a widget tree presents and searches them for words that don't belong in this
 * interface. shownTexts() walks the widgets and then the accessible tree, so one text can turn up
 * several times. otherHostWords() takes such a list and reports the offending word together with
 * its text, without repeats, so an empty result means that no listed word was found.
 */
#include "design/ShownWords.h"

#include "design/AccessibleWalk.h"
#include "design/PMText.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QWidget>

namespace pm::test {

QStringList shownTexts(QWidget* root)
{
    QStringList texts;
    const auto add = [&texts](const QString& text) {
        if (!text.trimmed().isEmpty())
            texts << text;
    };
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    // findChildren() returns descendants only, so the root is added by hand.
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        // Visibility is judged relative to the root, so a tree that was never shown can be
        // examined too. Parts hidden explicitly inside it are skipped, while the root itself
        // always counts.
        if (!w->isVisibleTo(root) && w != root)
            continue;
        add(w->toolTip());
        if (const auto* text = qobject_cast<PMText*>(w))
            add(text->text());
        else if (const auto* label = qobject_cast<QLabel*>(w))
            add(label->text());
        else if (const auto* button = qobject_cast<QAbstractButton*>(w))
            add(button->text());
        else if (const auto* field = qobject_cast<QLineEdit*>(w)) {
            add(field->text());
            add(field->placeholderText());
        }
    }
    for (const AccessibleNode& node : accessibleNodes(root)) {
        add(node.name);
        add(node.description);
    }
    return texts;
}

QStringList otherHostWords(const QStringList& texts)
{
    // Whole words are matched and case matters except where a class allows both: "Tap" is found,
    // but "Tape" and "tap" are not. The expression is static, so it is built once.
    static const QRegularExpression words(QStringLiteral(
        "\\b(Siri|[Ff]inder|obsidian|[Nn]otch|Dynamic-island|[Mm]enu bar|[Ss]paces|Built-in|Tap|updateFeedURL|"
        "bundleID|AXIsProcessTrusted|Glass|Pop|Hero|Purr|Ping|Submarine|Tink|Bottle|Blow|Funk|Morse|Frog|Sosumi|"
        "Basso)\\b"));
    QStringList found;
    // Only the first hit in a text is reported: "Tap the notch" gives `Tap (in "Tap the notch")`
    // and says nothing of the second word.
    for (const QString& text : texts)
        if (const QRegularExpressionMatch m = words.match(text); m.hasMatch())
            found << QStringLiteral("%1 (in \"%2\")").arg(m.captured(1), text);
    found.removeDuplicates();
    return found;
}

} // namespace pm::test
