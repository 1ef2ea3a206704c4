/*
 * Exercises the steppers, the text field and the plain text view at three levels: pure functions
 * for stepping, formatting and line breaking, widget state after simulated input, and pixels of
 * rendered images. Widgets whose geometry or pixels matter are first shown off screen at their
 * size hint, because the checks rely on a settled layout. Signal spies count changes, so a tap
 * without effect can be told from one that stores the same value again.
 */
#include "design/PMSteppers.h"
#include "design/PMText.h"
#include "design/PMTextField.h"
#include "design/RenderSupport.h"
#include "design/Theme.h"

#include <QFontInfo>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using namespace pm;

namespace {

template <typename W>
void showAtHint(W& w)
{
    // Set before show(), so that the widget becomes visible to Qt and is laid out without a window
    // appearing.
    w.setAttribute(Qt::WA_DontShowOnScreen);
    w.show();
    w.resize(w.sizeHint());
    // Activating the layout places the children at once. Otherwise their geometry could wait for a
    // layout request that is handled only by the event loop.
    if (w.layout())
        w.layout()->activate();
}

TEST(NumberStepper, TapsClampIntoTheRangeWithoutOverflow)
{
    struct Case {
        const char* name;
        int value, lower, upper, delta, expected;
    };
    // The step is applied first and the result clamped: 120 - 50 = 70 ends at 100, and 10 - 50 =
    // -40 also ends at 100, so a minus tap can raise a value from below the range. The INT_MAX and
    // INT_MIN rows have sums that do not fit an int, where plain int addition would be undefined.
    // In the reversed range 50 + 80 = 130 ends at 100, a case that std::clamp leaves undefined.
    const Case cases[] = {
        {"plus at the top stays", 2000, 100, 2000, 50, 2000},
        {"minus from the top", 2000, 100, 2000, -50, 1950},
        {"minus clamps to the bottom", 120, 100, 2000, -50, 100},
        {"below the range pulls in", 10, 100, 2000, -50, 100},
        {"above the range pulls in", 5000, 100, 2000, 50, 2000},
        {"INT_MAX plus one", INT_MAX, INT_MIN, INT_MAX, 1, INT_MAX},
        {"INT_MIN minus one", INT_MIN, INT_MIN, INT_MAX, -1, INT_MIN},
        {"huge step up", INT_MAX - 5, 0, INT_MAX, INT_MAX, INT_MAX},
        {"huge step down", INT_MIN + 5, INT_MIN, 0, INT_MIN, INT_MIN},
        {"reversed range", 50, 100, 0, 80, 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PMNumberStepper::stepped(c.value, c.lower, c.upper, c.delta), c.expected) << c.name;
}

TEST(NumberStepper, ButtonsStepTheBoundValueAndShowTheSuffix)
{
    PMNumberStepper stepper(300, 100, 2000, 50, QStringLiteral("ms"));
    showAtHint(stepper);
    QSignalSpy changed(&stepper, &PMNumberStepper::valueChanged);
    EXPECT_EQ(stepper.displayedText(), QStringLiteral("300 ms"));
    EXPECT_EQ(stepper.height(), 28);
    // Two buttons of 28, two dividers of one pixel and at least 72 for the value: 130 in total.
    // The first divider therefore lies at x = 28, where the pixel check below looks for it.
    EXPECT_GE(stepper.width(), 28 + 1 + 72 + 1 + 28);
    const QImage image = test::render(stepper, QStringLiteral("stepper-number"), PMTheme::card);
    // x = 40 is past the minus button and its divider, and y = 3 is below the border but above the
    // digits, so only the fill is sampled.
    EXPECT_COLOR_NEAR(image.pixelColor(40, 3), PMTheme::field, 2);
    EXPECT_COLOR_NEAR(image.pixelColor(40, 0), PMTheme::hairline, 3) << "hairline border inside the edge";
    EXPECT_COLOR_NEAR(image.pixelColor(28, 14), PMTheme::hairline, 3) << "divider after minus";

    test::click(*stepper.plusButton(), {14, 14});
    EXPECT_EQ(stepper.value(), 350);
    test::click(*stepper.minusButton(), {14, 14});
    test::click(*stepper.minusButton(), {14, 14});
    EXPECT_EQ(stepper.value(), 250);
    // One signal for each of the three taps: 300 to 350, then 300, then 250.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(stepper.displayedText(), QStringLiteral("250 ms"));

    PMNumberStepper top(2000, 100, 2000, 50, QStringLiteral("ms"));
    QSignalSpy topChanged(&top, &PMNumberStepper::valueChanged);
    test::click(*top.plusButton(), {14, 14});
    EXPECT_EQ(top.value(), 2000);
    EXPECT_EQ(topChanged.count(), 0) << "at a bound a tap changes nothing";
    EXPECT_TRUE(top.plusButton()->isEnabled()) << "never disabled";

    // Shown unchanged outside the range until the first tap.
    PMNumberStepper outside(10, 100, 2000, 50, QString());
    // Construction does not clamp. The minus tap then computes 10 - 50 = -40 and lands on the
    // lower bound, 100.
    EXPECT_EQ(outside.displayedText(), QStringLiteral("10 ")) << "an empty suffix leaves the space";
    test::click(*outside.minusButton(), {14, 14});
    EXPECT_EQ(outside.value(), 100);
}

TEST(DecimalStepper, FormatsWithThePrintfFormatAndClamps)
{
    PMDecimalStepper stepper(10.0, 1.0, 10.0, 0.5, QStringLiteral("%.1fs"));
    showAtHint(stepper);
    EXPECT_EQ(stepper.displayedText(), QStringLiteral("10.0s"));
    // The value starts at its upper bound, so plus leaves 10.0 as it is and the minus tap goes
    // from there to 9.5.
    test::click(*stepper.plusButton(), {14, 14});
    EXPECT_DOUBLE_EQ(stepper.value(), 10.0);
    test::click(*stepper.minusButton(), {14, 14});
    EXPECT_DOUBLE_EQ(stepper.value(), 9.5);
    EXPECT_EQ(stepper.displayedText(), QStringLiteral("9.5s"));
    EXPECT_GE(stepper.width(), 28 + 1 + 60 + 1 + 28);
    test::render(stepper, QStringLiteral("stepper-decimal"), PMTheme::card);

    struct Case {
        const char* format;
        double value;
        const char* expected;
    };
    // A format is used only if it holds one floating-point conversion for the one value, and %%
    // counts as literal text. For the other rows the whole format is dropped and the bare number
    // shown, so 2.0 becomes "2". Handing them to printf would read arguments that were not passed
    // or, with %n, write through a pointer.
    const Case cases[] = {
        {"%.1fs", 2.5, "2.5s"},
        {"%.2f sec", 1.0, "1.00 sec"},
        {"100%% at %.0f", 3.0, "100% at 3"},
        {"%s", 1.5, "1.5"}, // not a real conversion: never reads a string argument
        {"%d", 1.5, "1.5"},
        {"%.1f %.1f", 1.5, "1.5"}, // two conversions, one value
        {"no conversion", 2.0, "2"},
        {"%n", 2.0, "2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PMDecimalStepper::formatted(QString::fromLatin1(c.format), c.value), QString::fromLatin1(c.expected))
            << c.format;

    // NaN compares false with everything, so an ordinary clamp could let it through; the lower
    // bound is expected instead. An infinite step leaves the value alone. 1e308 + 1e308 is beyond
    // the largest double, yet the result has to be the finite upper bound.
    EXPECT_DOUBLE_EQ(PMDecimalStepper::stepped(std::nan(""), 1.0, 10.0, 0.5), 1.0);
    EXPECT_DOUBLE_EQ(PMDecimalStepper::stepped(5.0, 1.0, 10.0, INFINITY), 5.0);
    EXPECT_DOUBLE_EQ(PMDecimalStepper::stepped(1e308, 1.0, 10.0, 1e308), 10.0);
}

TEST(TextField, WellPlaceholderBindingAndMonospace)
{
    PMTextField field(QStringLiteral("Say something"));
    showAtHint(field);
    field.resize(240, field.sizeHint().height());
    EXPECT_GE(field.height(), 34);
    EXPECT_EQ(field.lineEdit()->geometry().left(), 12);
    EXPECT_EQ(field.lineEdit()->font().pixelSize(), 13);
    EXPECT_EQ(field.placeholder(), QStringLiteral("Say something"));
    const QImage empty = test::render(field, QStringLiteral("textfield-placeholder"), PMTheme::card);
    // Near the right end, past the short placeholder, so the fill is sampled and not a glyph.
    EXPECT_COLOR_NEAR(empty.pixelColor(230, field.height() / 2), PMTheme::field, 2);
    EXPECT_COLOR_NEAR(empty.pixelColor(120, 0), PMTheme::hairline, 3);
    EXPECT_COLOR_NEAR(empty.pixelColor(0, 0), PMTheme::card, 2) << "rounded corner";

    QSignalSpy changed(&field, &PMTextField::textChanged);
    // Key events act on the line edit, and the border colour checked further down depends on
    // focus, so the test stops here if focus cannot be had.
    ASSERT_TRUE(test::focus(*field.lineEdit()));
    QTest::keyClicks(field.lineEdit(), QStringLiteral("open"));
    EXPECT_EQ(changed.count(), 4) << "every keystroke updates the binding";
    EXPECT_EQ(field.text(), QStringLiteral("open"));
    const QImage focused = test::render(field, QStringLiteral("textfield-focused"), PMTheme::card);
    EXPECT_GT(test::colorDistance(focused.pixelColor(120, 0), PMTheme::hairline), 20) << "focus shows on the border";

    PMTextField mono(QString(), true);
    // QFontInfo describes the font that was really matched, while QFont would only repeat what was
    // requested.
    EXPECT_TRUE(QFontInfo(mono.lineEdit()->font()).fixedPitch());
    EXPECT_EQ(mono.lineEdit()->font().pixelSize(), 13);
    mono.setText(QStringLiteral("<b>x</b>"));
    EXPECT_EQ(mono.lineEdit()->displayText(), QStringLiteral("<b>x</b>"));
}

QImage drawn(const QString& text, const QFont& font, QSize size)
{
    // The same format as the converted render, since QImage equality fails when formats differ
    // even if the pixels look alike.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::white);
    const QFontMetricsF fm(font);
    // Centred in its line box as the text view draws it.
    p.drawText(QPointF(0, (size.height() - fm.lineSpacing()) / 2 + fm.ascent()), text);
    // The painter has to let go of the image before it is returned.
    p.end();
    return image;
}

TEST(PlainText, MarkupFromOutsideIsShownLiterally)
{
    const QString outside = QStringLiteral("<b>x</b>");
    const QFont font = fonts::font(13, QFont::Normal);
    PMText text(outside, font, Qt::white);
    showAtHint(text);
    // The width is rounded up so that the last glyph is not cut. Interpreted markup would measure
    // a single "x" and come out far narrower.
    EXPECT_EQ(text.sizeHint().width(), int(std::ceil(QFontMetricsF(font).horizontalAdvance(outside))))
        << "measured as the literal tags";
    const QImage image
        = test::render(text, QStringLiteral("plain-text-markup"), Qt::black).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(image, drawn(outside, font, image.size())) << "the tags are drawn, not interpreted";
    QFont bold = font;
    bold.setBold(true);
    EXPECT_NE(image, drawn(QStringLiteral("x"), bold, image.size()));
}

TEST(PlainText, WrapsWithinALineLimitAndElidesAtEitherEnd)
{
    const QFont font = fonts::font(11, QFont::Normal);
    PMText text(QStringLiteral("one two three four five six seven eight nine ten eleven twelve"), font, Qt::white);
    text.setWrap(true);
    text.setMaxLines(2);
    // Twelve words do not fit two lines of 80 pixels, so the second line has to end in an ellipsis
    // (U+2026).
    const QStringList lines = text.linesFor(80);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
    // The height of both lines is summed before rounding up; rounding each line by itself could
    // give a pixel more.
    EXPECT_EQ(text.heightForWidth(80), int(std::ceil(2 * QFontMetricsF(font).lineSpacing())));

    PMText caption(QStringLiteral("the quick brown fox jumps over the lazy dog"), font, Qt::white);
    caption.setElide(Qt::ElideLeft);
    // Eliding on the left drops the start of the sentence, so the ellipsis comes first and the end
    // survives.
    const QString kept = caption.linesFor(80).first();
    EXPECT_TRUE(kept.startsWith(QChar(0x2026)));
    EXPECT_TRUE(kept.endsWith(QStringLiteral("dog"))) << "the latest words stay";
}

} // namespace
