/*
 * Checks the empty state and the permission card as a user meets them: laid out at a given size,
 * clicked, and sampled by pixel. Callbacks passed to the constructors count their calls, which
 * ties a click on the inner button to the action it was given. Expected colours are translucent
 * theme colours composited over the background beneath them, as painting would blend them. After a
 * change of size or state the layout is activated by hand, because geometry is read straight
 * afterwards.
 */
#include "design/PMButton.h"
#include "design/PMEmptyState.h"
#include "design/PMPermissionCard.h"
#include "design/PMText.h"
#include "design/RenderSupport.h"
#include "design/Theme.h"

#include <QLayout>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace pm;

namespace {

// Takes the size from the caller and not from the hint, since these tests are about how a panel
// uses the space it is offered.
void showAt(QWidget& w, QSize size)
{
    w.setAttribute(Qt::WA_DontShowOnScreen);
    w.show();
    w.resize(size);
    if (w.layout())
        w.layout()->activate();
}

TEST(EmptyState, CentredEmblemTextsAndAButtonOnlyWithLabelAndAction)
{
    int calls = 0;
    PMEmptyState state(QStringLiteral("quote.bubble"), QStringLiteral("No phrases yet"),
        QStringLiteral("Add a phrase and say it to run an action on your desktop."), QStringLiteral("Add phrase"),
        QStringLiteral("plus"), [&] { ++calls; });
    showAt(state, {600, 420});
    ASSERT_NE(state.ctaButton(), nullptr);
    EXPECT_EQ(state.ctaButton()->buttonStyle(), ButtonStyle::primary);
    EXPECT_FALSE(state.ctaButton()->disabledLook());
    EXPECT_EQ(state.ctaButton()->symbol(), QStringLiteral("plus"));
    // The click goes to the middle of the painted shape, in the button's own coordinates, so it
    // hits even where the widget is larger than its shape.
    test::click(*state.ctaButton(), state.ctaButton()->shapeRect().center().toPoint());
    EXPECT_EQ(calls, 1);

    // Stretches to the offered space and keeps its column centred in it.
    const QRect emblem = state.emblem()->geometry();
    // QRect::center() halves the sum of the first and last pixel. With an even width such as 108
    // the emblem spans 246 to 353 and the centre comes out as 299; an odd width gives 300.
    EXPECT_EQ(emblem.center().x(), 300 - 1 + (emblem.width() % 2));
    const int top = emblem.top();
    const int bottom = state.ctaButton()->geometry().bottom();
    // bottom() is the last row used, so 419 - bottom is the free space below, to be matched by the
    // space above. The tolerance of 2 absorbs rounding.
    EXPECT_NEAR(top, 420 - 1 - bottom, 2) << "centred vertically";
    EXPECT_LE(state.messageView()->width(), 340);
    // bottom() + 1 is the first row below the emblem, and the gap of 14 is counted from there.
    EXPECT_EQ(state.titleView()->geometry().top(), emblem.bottom() + 1 + 14);

    const QImage image = test::render(state, QStringLiteral("empty-state"), PMTheme::panel);
    // The samples go left from the centre. The disc reaches 44 and the ring 54, so 40 lies in the
    // disc, 49 in the gap and 54 on the ring.
    const QPoint c = emblem.center();
    // Disc of 88 in the accent tint, the ring of 108 at accent 0.3, the symbol in accent.
    EXPECT_COLOR_NEAR(image.pixelColor(c.x() - 40, c.y()), test::composite(PMTheme::accentSoft, PMTheme::panel), 3);
    EXPECT_COLOR_NEAR(image.pixelColor(c.x() - 49, c.y()), PMTheme::panel, 2) << "between disc and ring";
    EXPECT_GT(test::colorDistance(image.pixelColor(c.x() - 54, c.y()), PMTheme::panel), 8) << "the ring";

    // A label without an action would be a dead button, and an action without a label a blank one,
    // so in both cases no button is created at all.
    PMEmptyState labelOnly(QStringLiteral("magnifyingglass"), QStringLiteral("No results"),
        QStringLiteral("Try another search."), QStringLiteral("Clear"));
    EXPECT_EQ(labelOnly.ctaButton(), nullptr);
    PMEmptyState actionOnly(QStringLiteral("magnifyingglass"), QStringLiteral("No results"),
        QStringLiteral("Try another search."), QString(), QString(), [] {});
    EXPECT_EQ(actionOnly.ctaButton(), nullptr);
    showAt(labelOnly, {400, 300});
    test::render(labelOnly, QStringLiteral("empty-state-no-button"), PMTheme::panel);
}

TEST(PermissionCard, GrantedAndRequiredStates)
{
    int asked = 0;
    PMPermissionCard card(QStringLiteral("mic.fill"), QStringLiteral("Microphone"),
        QStringLiteral("Needed to hear your phrases."), false, QStringLiteral("Grant"), QStringLiteral("lock.fill"),
        [&] { ++asked; });
    showAt(card, {520, 80});
    // heightForWidth() gives no positive result when height does not depend on width, and then the
    // size hint has to serve.
    card.resize(520, card.heightForWidth(520) > 0 ? card.heightForWidth(520) : card.sizeHint().height());
    card.layout()->activate();

    EXPECT_EQ(card.statusText(), QStringLiteral("Required"));
    ASSERT_TRUE(card.ctaButton()->isVisible());
    test::click(*card.ctaButton(), card.ctaButton()->shapeRect().center().toPoint());
    EXPECT_EQ(asked, 1);
    const QImage required = test::render(card, QStringLiteral("permission-required"), PMTheme::panel);
    const QColor yellowBorder = test::composite(palette::withAlpha(PMTheme::yellow, 0.3), PMTheme::card);
    // Sampled halfway along the top edge, away from the rounded corners. Five rows down is past
    // the border but still within the padding, so plain card colour is expected there.
    EXPECT_COLOR_NEAR(required.pixelColor(card.width() / 2, 0), yellowBorder, 4);
    EXPECT_COLOR_NEAR(required.pixelColor(card.width() / 2, 5), PMTheme::card, 2);
    // The icon well: the state colour at 0.12 over the card, 14 in from the edge.
    EXPECT_COLOR_NEAR(required.pixelColor(16, card.height() / 2),
        test::composite(palette::withAlpha(PMTheme::yellow, 0.12), PMTheme::card), 3);

    // The same card changes state in place: status text, button and colours all have to follow
    // this one call.
    card.setGranted(true);
    card.layout()->activate();
    EXPECT_EQ(card.statusText(), QStringLiteral("Granted"));
    EXPECT_FALSE(card.ctaButton()->isVisible()) << "no button while granted";
    const QImage granted = test::render(card, QStringLiteral("permission-granted"), PMTheme::panel);
    const QColor greenBorder = test::composite(palette::withAlpha(PMTheme::green, 0.25), PMTheme::card);
    EXPECT_COLOR_NEAR(granted.pixelColor(card.width() / 2, 0), greenBorder, 4);
    EXPECT_COLOR_NEAR(granted.pixelColor(16, card.height() / 2),
        test::composite(palette::withAlpha(PMTheme::green, 0.12), PMTheme::card), 3);
}

TEST(PermissionCard, TheButtonStandsAtLeast36FromTheTextAndItsRoomGoesWithIt)
{
    PMPermissionCard card(QStringLiteral("mic.fill"), QStringLiteral("Microphone"),
        QStringLiteral("Captures your voice. Processed on this computer."), false, QStringLiteral("Grant"),
        QStringLiteral("checkmark.shield.fill"), [] {});
    for (const int width : {380, 520, 760}) {
        SCOPED_TRACE(width);
        showAt(card, {width, 80});
        // The card is reused and the pass before left it granted, so the button has to be brought
        // back before its position is measured.
        card.setGranted(false);
        card.layout()->activate();
        const QRect text = card.subtitleView()->geometry();
        const QRect button = card.ctaButton()->geometry();
        // right() is the last pixel of the text, so one is added to get the true gap. The
        // narrowest width matters most, as the text has to give way there and not the gap.
        EXPECT_GE(button.left() - (text.right() + 1), 36);
        EXPECT_EQ(button.right() + 1, width - 14) << "padded 14 on the right";
        test::render(card, QStringLiteral("permission-gap-%1").arg(width), PMTheme::panel);

        // Granted: no button, and no room kept for it beyond the flexible 8.
        card.setGranted(true);
        card.layout()->activate();
        // At 520 the text ends at 484, room that the button and its gap of 36 took while access
        // was missing. A hidden button that kept its space would leave the text shorter.
        EXPECT_EQ(card.subtitleView()->geometry().right() + 1, width - 14 - 14 - 8);
    }
}

TEST(PermissionCard, LongSubtitleTakesTwoFullLinesAndTheCardGrows)
{
    const QString longText = QStringLiteral(
        "Lets Parlomatic post keyboard shortcuts and control windows for you. Without it, shortcut phrases and "
        "window commands cannot run, and everything else keeps working as before.");
    PMPermissionCard shortCard(QStringLiteral("keyboard"), QStringLiteral("Accessibility"), QStringLiteral("Short."),
        true, QStringLiteral("Grant"), QString(), [] {});
    // Both cards start granted, so no button narrows the text and the heights differ only through
    // the subtitle.
    PMPermissionCard longCard(QStringLiteral("keyboard"), QStringLiteral("Accessibility"), longText, true,
        QStringLiteral("Grant"), QString(), [] {});
    const int width = 420;
    // Asked of the layout directly, which works before the card has been shown or sized.
    const int shortHeight = shortCard.layout()->totalHeightForWidth(width);
    const int longHeight = longCard.layout()->totalHeightForWidth(width);
    const int twoLines = int(std::ceil(2 * QFontMetricsF(longCard.subtitleView()->font()).lineSpacing()));
    // findChild() returns the first PMText under the subtitle's parent, so this measurement
    // depends on the order of the children there.
    const int titleRow
        = std::max(longCard.subtitleView()->parentWidget()->findChild<PMText*>()->sizeHint().height(), 0);
    EXPECT_GT(longHeight, shortHeight) << "grows for the second line";
    // Padding of 14 above and below, the first text row, a gap of 2 and two full subtitle lines
    // are the least the card can need.
    EXPECT_GE(longHeight, 14 + titleRow + 2 + twoLines + 14);
    showAt(longCard, {width, longHeight});
    // Broken at the width the view really got, so the count matches what is drawn.
    const QStringList lines = longCard.subtitleView()->linesFor(longCard.subtitleView()->width());
    EXPECT_EQ(lines.size(), 2) << "cut to two lines";
    // A layout that took the height from a one-line hint would squeeze the view and clip its
    // second line.
    EXPECT_EQ(longCard.subtitleView()->height(), twoLines) << "laid out at its full height";
    test::render(longCard, QStringLiteral("permission-long-subtitle"), PMTheme::panel);
}

} // namespace
