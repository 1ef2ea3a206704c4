/*
 * Checks the cards that offer the kinds of action, both in the picker's grid and alone, and the
 * header that goes with them. Widgets are shown without a window on screen, driven by simulated
 * clicks and hovers, and rendered to images whose pixels are compared with theme colours. Tests
 * that hover install a manual animation clock first, so an animation moves only when the test
 * advances it. A click on a card is only reported by the picker; selection changes through
 * setSelectedKind.
 */
#include "design/AnimationClock.h"
#include "design/PMText.h"
#include "design/RenderSupport.h"
#include "design/Theme.h"
#include "editor/DesktopCommands.h"
#include "editor/KindCard.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace pm {
namespace {

TEST(KindPicker, FirstStepOffersTenCardsInRowsOfThree)
{
    ManualAnimationClock clock;
    // Built after the clock and therefore destroyed before it, so the clock outlives the time it
    // is installed. The widgets come later still and are gone before either.
    ScopedAnimationClock scoped(clock);
    KindPicker first(false);
    first.setAttribute(Qt::WA_DontShowOnScreen);
    first.show();
    first.resize(600, first.sizeHint().height());
    ASSERT_EQ(first.cards().size(), 10u);
    EXPECT_EQ(first.card(ActionKind::wait), nullptr);
    EXPECT_EQ(first.card(ActionKind::openAppThenShortcut), nullptr);
    // Rows of 3, 3, 3 and 1, the last from the leading edge.
    const QRect c0 = first.cards()[0]->geometry();
    const QRect c9 = first.cards()[9]->geometry();
    EXPECT_EQ(c9.left(), c0.left());
    // QRect's bottom and right are the last pixels inside, so bottom() + 1 is where the next
    // widget starts. The widgets touch; the gap between the drawn cards is room inside each
    // widget, which is why 10 is taken off the height below.
    EXPECT_EQ(first.cards()[3]->geometry().top(), first.cards()[2]->geometry().bottom() + 1);
    EXPECT_EQ(first.cards()[1]->geometry().left(), c0.right() + 1) << "10 between the drawn cards";
    // Cards are 104 high, columns share the width.
    EXPECT_EQ(c0.height() - 10, 104);
    EXPECT_NEAR(first.cards()[1]->width(), c0.width(), 1);

    first.setSelectedKind(ActionKind::wait); // a wait step moved to the front
    for (KindCard* card : first.cards())
        EXPECT_FALSE(card->isSelected());
    first.setSelectedKind(ActionKind::openURL);
    // Selecting a kind that has a card works even after a kind without one cleared the selection.
    EXPECT_TRUE(first.card(ActionKind::openURL)->isSelected());

    QSignalSpy chosen(&first, &KindPicker::kindChosen);
    KindCard* folder = first.card(ActionKind::openFolder);
    test::click(*folder, folder->rect().center());
    ASSERT_EQ(chosen.count(), 1);
    // The first index picks the emission, the second its argument.
    EXPECT_EQ(chosen[0][0].value<ActionKind>(), ActionKind::openFolder);
    EXPECT_FALSE(folder->isSelected()) << "the caller decides";

    const QImage image = test::render(first, QStringLiteral("editor-kind-picker"), PMTheme::card);
    const QRect sel = first.card(ActionKind::openURL)->geometry();
    const QRect plain = first.card(ActionKind::shortcut)->geometry();
    // Fill below the texts, border on the left edge (6 of room, then the card).
    EXPECT_COLOR_NEAR(image.pixelColor(plain.center().x(), plain.bottom() - 9), PMTheme::field, 3);
    EXPECT_COLOR_NEAR(
        image.pixelColor(sel.center().x(), sel.bottom() - 10), test::composite(PMTheme::accentSoft, PMTheme::field), 3);
    EXPECT_COLOR_NEAR(image.pixelColor(sel.left() + 5, sel.center().y()), PMTheme::accent, 40);

    // The flag adds one card, wait, at index 8, so the two cards after it move back one place
    // compared with the first step's picker.
    KindPicker later(true);
    ASSERT_EQ(later.cards().size(), 11u);
    EXPECT_EQ(later.cards()[8]->kind(), ActionKind::wait);
}

TEST(KindCard, HoverCastsTheAccentShadowUnderAPlainCard)
{
    ManualAnimationClock clock;
    ScopedAnimationClock scoped(clock);
    KindCard card(ActionKind::openURL);
    card.setAttribute(Qt::WA_DontShowOnScreen);
    card.show();
    card.resize(180, card.sizeHint().height());
    const QImage rest = test::render(card, QStringLiteral("editor-kind-card-plain"), PMTheme::card);
    test::hover(card, card.rect().center());
    // Two seconds on the manual clock are enough for the hover animation to settle, and cost no
    // real time.
    clock.advance(2000ms);
    const QImage hovered = test::render(card, QStringLiteral("editor-kind-card-plain-hover"), PMTheme::card);
    // Just under the card, past its growth: the shadow, offset down, tinted
    // with the accent; at rest the background alone.
    const QPoint below(card.width() / 2, card.height() - 3);
    EXPECT_COLOR_NEAR(rest.pixelColor(below), PMTheme::card, 2);
    const QColor shadow = hovered.pixelColor(below);
    EXPECT_GT(test::colorDistance(shadow, PMTheme::card), 2);
    // A grey shadow would darken every channel of the background, blue included; a blue that does
    // not fall shows that the shadow is tinted.
    EXPECT_GE(shadow.blue(), rest.pixelColor(below).blue()) << "the accent's tint, not a grey";
}

TEST(KindPicker, AKindThisDesktopCannotRunSaysWhyAndIsNotChosen)
{
    ManualAnimationClock clock;
    ScopedAnimationClock scoped(clock);
    const DesktopCommands noTool{QStringLiteral("GNOME"), false};
    // The picker gets the address of noTool, which is declared first and so outlives it. The flag
    // in noTool says whether the shortcuts tool is installed.
    KindPicker picker(false, nullptr, &noTool);
    picker.setAttribute(Qt::WA_DontShowOnScreen);
    picker.show();
    picker.resize(600, picker.sizeHint().height());
    KindCard* run = picker.card(ActionKind::runShortcut);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->unavailable(), QStringLiteral("Not available: the shortcuts tool is not installed."));
    EXPECT_EQ(run->toolTip(), run->unavailable());
    EXPECT_TRUE(picker.card(ActionKind::openURL)->unavailable().isEmpty());
    QSignalSpy chosen(&picker, &KindPicker::kindChosen);
    test::click(*run, run->rect().center());
    EXPECT_EQ(chosen.count(), 0);
    test::hover(*run, run->rect().center());
    clock.advance(2000ms);
    // Compared for equality after a long advance: an unavailable card must stay at its resting
    // size, not merely end near it.
    EXPECT_DOUBLE_EQ(run->currentScale(), 1.0) << "it does not invite a tap";
    test::render(picker, QStringLiteral("editor-kind-picker-no-shortcuts-tool"), PMTheme::card);
    test::leave(*run);
    // A stored step of that kind still shows it selected.
    picker.setSelectedKind(ActionKind::runShortcut);
    // Being unavailable blocks the click but not setSelectedKind, so a phrase that already holds
    // such a step can still be displayed truthfully.
    EXPECT_TRUE(run->isSelected());

    const DesktopCommands withTool{QStringLiteral("GNOME"), true};
    KindPicker available(false, nullptr, &withTool);
    EXPECT_TRUE(available.card(ActionKind::runShortcut)->unavailable().isEmpty());
}

TEST(KindCard, HoverGrowsOnASpringAndCastsTheAccentShadow)
{
    ManualAnimationClock clock;
    ScopedAnimationClock scoped(clock);
    // The second argument creates the card already selected, without a picker to do it.
    KindCard card(ActionKind::systemControl, true);
    card.setAttribute(Qt::WA_DontShowOnScreen);
    card.show();
    card.resize(180, card.sizeHint().height());
    const QImage rest = test::render(card, QStringLiteral("editor-kind-card-selected"), PMTheme::card);
    EXPECT_DOUBLE_EQ(card.currentScale(), 1.0);

    test::hover(card, card.rect().center());
    EXPECT_TRUE(card.isHovered());
    // Long enough for the spring to have started and too short for it to have arrived, so the
    // scale must lie strictly between 1.0 and 1.02.
    clock.advance(60ms);
    EXPECT_GT(card.currentScale(), 1.0);
    EXPECT_LT(card.currentScale(), 1.02) << "grows, does not jump";
    clock.advance(2000ms);
    // A spring closes in on its target, hence the small tolerance here.
    EXPECT_NEAR(card.currentScale(), 1.02, 1e-6);
    const QImage grown = test::render(card, QStringLiteral("editor-kind-card-selected-hover"), PMTheme::card);
    // The grown card covers a pixel just outside the resting one.
    const int x = card.width() / 2;
    EXPECT_GT(test::colorDistance(grown.pixelColor(x, 5), rest.pixelColor(x, 5)), 2);
    EXPECT_COLOR_NEAR(
        grown.pixelColor(x, grown.height() / 2 + 40), test::composite(PMTheme::accentSoft, PMTheme::field), 3)
        << "keeps its selected fill";

    test::leave(card);
    // Leaving has to bring the scale back to 1.0, or cards would stay slightly enlarged once the
    // pointer had passed over them.
    clock.advance(2000ms);
    EXPECT_DOUBLE_EQ(card.currentScale(), 1.0);
}

TEST(KindCard, ASubtitleThatNeedsMoreLinesIsCutAfterTwo)
{
    KindCard narrow(ActionKind::systemControl);
    narrow.setAttribute(Qt::WA_DontShowOnScreen);
    narrow.show();
    narrow.resize(70, narrow.sizeHint().height());
    // At a width of 70 the subtitle wraps more than it does at normal widths. One row near the
    // bottom is then sampled from x = 10 to 59; a further line of text running down there would
    // leave pixels that differ from the plain fill.
    const QImage image = test::render(narrow, QStringLiteral("editor-kind-card-narrow"), PMTheme::card);
    EXPECT_EQ(narrow.height(), 104 + 10);
    // Nothing is drawn in the card's bottom 8 points: the subtitle stopped.
    for (int x = 10; x < narrow.width() - 10; ++x)
        EXPECT_COLOR_NEAR(image.pixelColor(x, narrow.height() - 5 - 5), PMTheme::field, 3) << x;
}

TEST(ChooseActionHeader, ShowsTheWellAndBothLines)
{
    ChooseActionHeader header;
    header.setAttribute(Qt::WA_DontShowOnScreen);
    header.show();
    header.resize(400, header.sizeHint().height());
    const QImage image = test::render(header, QStringLiteral("editor-choose-action-header"), PMTheme::card);
    EXPECT_GE(header.height(), 36);
    EXPECT_COLOR_NEAR(image.pixelColor(4, header.height() / 2), PMTheme::field, 3);
    // The title over the line under it, each drawn in its colour.
    const QList<PMText*> lines = header.findChildren<PMText*>();
    // findChildren lists children in the order they were added, so the title comes first. The
    // count is asserted before the indexing below.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0]->text(), QStringLiteral("Choose an action"));
    EXPECT_EQ(lines[1]->text(), QStringLiteral("Pick what this step should do."));
    EXPECT_GT(lines[1]->geometry().top(), lines[0]->geometry().top());
    EXPECT_EQ(lines[0]->geometry().left(), lines[1]->geometry().left());
    // Searches the line's whole rectangle for one pixel close to the colour, since glyph edges are
    // blended and no fixed point is sure to hit a stroke. The limit of 30 must stay below the
    // distance between the two text colours, or the negative check on the second line would fail.
    auto drawsIn = [&](const PMText* line, const QColor& color) {
        const QRect r = line->geometry();
        for (int x = r.left(); x <= r.right(); ++x)
            for (int y = r.top(); y <= r.bottom(); ++y)
                if (test::colorDistance(image.pixelColor(x, y), color) < 30)
                    return true;
        return false;
    };
    EXPECT_TRUE(drawsIn(lines[0], PMTheme::textPrimary));
    EXPECT_FALSE(drawsIn(lines[1], PMTheme::textPrimary));
    EXPECT_TRUE(drawsIn(lines[1], PMTheme::textTertiary));
}

} // namespace
} // namespace pm
