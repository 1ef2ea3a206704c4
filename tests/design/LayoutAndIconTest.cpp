/*
 * Checks the flow layout for chips, the application icon view and the shape painters. The layout
 * is tested first through its static functions, which break rows, measure and place plain sizes,
 * and then with real widgets that must land on the same coordinates. The icon tests replace
 * process-wide state, the window icon or XDG_DATA_HOME, and put the earlier value back at the end
 * so that later tests are not affected. Shapes are judged by points inside or outside a path and
 * by painted pixels.
 */
#include "design/AppIconImage.h"
#include "design/ChipFlowLayout.h"
#include "design/RenderSupport.h"
#include "design/Shapes.h"
#include "design/Theme.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pm;

namespace {

using Sizes = QList<QSizeF>;

TEST(ChipFlowLayout, RowBreakingSizesAndPlacements)
{
    // Three chips of 100 with two gaps of 8 need 316, the width around which the cases below turn.
    const Sizes three = {{100, 20}, {100, 20}, {100, 20}};
    struct Case {
        const char* name;
        Sizes sizes;
        double proposed;
        QList<QList<int>> rows;
        QSizeF size;
    };
    // At 300 two chips take 100 + 8 + 100 = 208 and the third would make 316, so it starts a
    // second row and the height is 20 + 8 + 20 = 48. The reported width is that of the widest row,
    // but no more than the proposal: a chip of 400 reports 300. In the mixed case the heights are
    // 30 + 8 + 12 = 50. With no sizes there is still one row, an empty one, and the size is zero.
    const Case cases[] = {
        {"three in 300", three, 300, {{0, 1}, {2}}, {208, 48}},
        {"no proposal", three, ChipFlowLayout::unbounded, {{0, 1, 2}}, {316, 20}},
        {"one too wide", {{400, 30}}, 300, {{0}}, {300, 30}},
        {"exact fit stays in the row", three, 316, {{0, 1, 2}}, {316, 20}},
        {"one short of fitting breaks", three, 315, {{0, 1}, {2}}, {208, 48}},
        {"tallest sets the row", {{50, 10}, {50, 30}, {200, 12}}, 120, {{0, 1}, {2}}, {120, 50}},
        {"none", {}, 300, {{}}, {0, 0}},
    };
    for (const auto& c : cases) {
        const auto rows = ChipFlowLayout::rows(c.sizes, c.proposed, 8);
        // Fatal on a mismatch, because the loop below indexes the expected rows by the actual row
        // count.
        ASSERT_EQ(rows.size(), c.rows.size()) << c.name;
        for (int i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].indices, c.rows[i]) << c.name << " row " << i;
        EXPECT_EQ(ChipFlowLayout::sizeFor(c.sizes, c.proposed, 8, 8), c.size) << c.name;
    }
    // A row's width counts the gaps between chips but none after the last.
    EXPECT_DOUBLE_EQ(ChipFlowLayout::rows(three, 300, 8)[0].width, 208);

    const auto at = ChipFlowLayout::placements(three, QRectF(0, 0, 300, 100), 8, 8);
    // Rows are centred one by one. The first leaves (300 - 208) / 2 = 46 on the left, its second
    // chip follows at 46 + 100 + 8 = 154, and the lone third sits at (300 - 100) / 2 = 100. The
    // rows start at the top, so the second is at 20 + 8 = 28 although the rectangle is 100 high.
    EXPECT_EQ(at[0], QPointF(46, 0));
    EXPECT_EQ(at[1], QPointF(154, 0));
    EXPECT_EQ(at[2], QPointF(100, 28));
    // A child wider than the rectangle starts left of it by half the excess.
    EXPECT_EQ(ChipFlowLayout::placements({{400, 30}}, QRectF(10, 5, 300, 40), 8, 8)[0], QPointF(-40, 5));
    // Top-aligned within a row, never centred vertically.
    const auto mixed = ChipFlowLayout::placements({{50, 10}, {50, 30}}, QRectF(0, 0, 200, 40), 8, 8);
    // The chips are 10 and 30 high; centring them in the row would put the first one 10 lower.
    EXPECT_EQ(mixed[0].y(), mixed[1].y());
}

class Chip : public QWidget {
public:
    explicit Chip(QSize size) : m_size(size) {}
    // The layout sizes a chip by this hint, so a fixed value makes the expected geometry exact.
    QSize sizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        shapes::fillAndBorderCapsule(p, QRectF(rect()), Theme::fill, Theme::hairline, 1);
    }

private:
    QSize m_size;
};

TEST(ChipFlowLayout, PlacesWidgetsAtTheirSizeHintsInCentredRows)
{
    QWidget host;
    auto* flow = new ChipFlowLayout(8, 8, &host);
    QList<Chip*> chips;
    for (int i = 0; i < 3; ++i) {
        chips << new Chip({100, 20});
        flow->addWidget(chips.last());
    }
    // A size hint has no width to wrap at, so it describes one long row. Wrapping shows only in
    // heightForWidth().
    EXPECT_EQ(flow->sizeHint(), QSize(316, 20));
    EXPECT_TRUE(flow->hasHeightForWidth());
    EXPECT_EQ(flow->heightForWidth(300), 48);
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.show();
    host.resize(300, 48);
    flow->activate();
    // Hands the layout the exact rectangle, so the positions below do not depend on how the host's
    // resize was carried through.
    flow->setGeometry(QRect(0, 0, 300, 48));
    EXPECT_EQ(chips[0]->geometry(), QRect(46, 0, 100, 20));
    EXPECT_EQ(chips[1]->geometry(), QRect(154, 0, 100, 20));
    EXPECT_EQ(chips[2]->geometry(), QRect(100, 28, 100, 20));
    test::render(host, QStringLiteral("chip-flow"), Theme::background);
}

TEST(AppIconImage, FallbackSymbolInTheDimmedColourWhenNoIcon)
{
    const QIcon previous = QApplication::windowIcon();
    // With no window icon there is nothing to show but the fallback symbol.
    QApplication::setWindowIcon(QIcon());
    AppIconImage image(QStringLiteral("waveform"));
    image.resize(44, 44);
    EXPECT_TRUE(image.showsFallback());
    const QImage drawn = test::render(image, QStringLiteral("app-icon-fallback"), PMTheme::panel);
    // Edge pixels of the symbol are blends of its colour and the panel. The pixel farthest from
    // the panel colour is therefore the purest sample of the symbol, wherever its strokes happen
    // to lie.
    QColor strongest;
    int best = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor c = drawn.pixelColor(x, y);
            const int d = test::colorDistance(c, PMTheme::panel);
            if (d > best) {
                best = d;
                strongest = c;
            }
        }
    EXPECT_COLOR_NEAR(strongest, PMTheme::textSecondary, 3) << "secondary, not accent";
    QApplication::setWindowIcon(previous);
}

TEST(AppIconImage, ShowsTheApplicationsOwnIconScaledToFit)
{
    QPixmap red(64, 32);
    red.fill(QColor(220, 30, 30));
    const QIcon previous = QApplication::windowIcon();
    QApplication::setWindowIcon(QIcon(red));
    AppIconImage image;
    image.resize(40, 40);
    EXPECT_FALSE(image.showsFallback());
    const QImage drawn = test::render(image, QStringLiteral("app-icon-own"), PMTheme::panel);
    // 2:1 kept: 40 by 20 centred vertically.
    EXPECT_COLOR_NEAR(drawn.pixelColor(20, 20), QColor(220, 30, 30), 3);
    // The picture scales by 40 / 64 to 20 high and covers rows 10 to 29, so row 5 still shows the
    // panel. A stretched icon would be red here.
    EXPECT_COLOR_NEAR(drawn.pixelColor(20, 5), PMTheme::panel, 2);
    QApplication::setWindowIcon(previous);
}

TEST(AppIconImage, DesktopEntryIconFromItsIconKey)
{
    QTemporaryDir data;
    ASSERT_TRUE(QDir(data.path()).mkpath(QStringLiteral("applications/vendor")));
    const QString png = data.filePath(QStringLiteral("blue.png"));
    QImage blue(32, 32, QImage::Format_ARGB32);
    blue.fill(QColor(20, 60, 230));
    ASSERT_TRUE(blue.save(png));
    // The lambda returns nothing, as a fatal assertion needs, and such an assertion leaves only
    // the lambda, not the test. The file is closed when f goes out of scope, so its content is on
    // disk before an entry is looked up.
    auto write = [&](const QString& rel, const QString& body) {
        QFile f(data.filePath(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(body.toUtf8());
    };
    // The second group has an Icon key too. Only the one under [Desktop Entry] names the
    // application's icon, so a reader that ignored groups could pick "other".
    write(QStringLiteral("applications/org.example.Tool.desktop"),
        QStringLiteral("[Desktop Entry]\nName=Tool\nIcon=%1\nExec=tool\n\n[Desktop Action x]\nIcon=other\n").arg(png));
    write(QStringLiteral("applications/vendor/app.desktop"),
        QStringLiteral("[Desktop Entry]\nName=App\nIcon=%1\n").arg(png));
    write(QStringLiteral("applications/noicon.desktop"), QStringLiteral("[Desktop Entry]\nName=None\n"));

    const QByteArray oldHome = qgetenv("XDG_DATA_HOME");
    // Desktop entries are looked up under "applications" in this directory, so pointing it at the
    // temporary one lets the test supply its own.
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    EXPECT_FALSE(AppIconImage::desktopEntryPath(QStringLiteral("org.example.Tool")).isEmpty());
    // A desktop file id joins subdirectories with hyphens, so "vendor-app" has to lead to
    // vendor/app.desktop.
    EXPECT_FALSE(AppIconImage::desktopEntryPath(QStringLiteral("vendor-app")).isEmpty());
    EXPECT_TRUE(AppIconImage::desktopEntryPath(QStringLiteral("../etc/passwd")).isEmpty());
    // An entry without an Icon key and an entry that does not exist both give a null icon, which
    // is what makes the view fall back to its symbol.
    EXPECT_TRUE(AppIconImage::iconForDesktopEntry(QStringLiteral("noicon")).isNull());
    EXPECT_TRUE(AppIconImage::iconForDesktopEntry(QStringLiteral("missing.app")).isNull());

    AppIconImage image;
    image.setDesktopEntry(QStringLiteral("org.example.Tool"));
    image.resize(24, 24);
    EXPECT_FALSE(image.showsFallback());
    const QImage drawn = test::render(image, QStringLiteral("app-icon-entry"), PMTheme::panel);
    EXPECT_COLOR_NEAR(drawn.pixelColor(12, 12), QColor(20, 60, 230), 3);

    AppIconImage none(QStringLiteral("app"));
    none.setDesktopEntry(QStringLiteral("noicon"));
    EXPECT_TRUE(none.showsFallback());
    qputenv("XDG_DATA_HOME", oldHome);
}

TEST(Shapes, ContinuousCornersStartEarlierThanCircularOnes)
{
    const QRectF r(0, 0, 100, 60);
    const QPainterPath continuous = shapes::continuousRoundedRect(r, 12);
    QPainterPath circular;
    circular.addRoundedRect(r, 12, 12);
    // Both leave the corner empty and fill the middle.
    EXPECT_FALSE(continuous.contains(QPointF(1, 1)));
    // Far from the corners, so this fails only if the path is not closed into a filled shape.
    EXPECT_TRUE(continuous.contains(QPointF(50, 30)));
    // The continuous curve leaves the edge before the circular arc starts
    // (12 from the corner) and comes a little closer to it on the diagonal.
    EXPECT_FALSE(continuous.contains(QPointF(12, 0.15)));
    EXPECT_TRUE(circular.contains(QPointF(12, 0.15)));
    // On the diagonal the circular arc lies 12 - 12 / √2, about 3.51, from both edges. The point
    // at 3.45 is just outside it but inside the continuous corner.
    EXPECT_TRUE(continuous.contains(QPointF(3.45, 3.45)));
    EXPECT_FALSE(circular.contains(QPointF(3.45, 3.45)));
    // Too small for the eased corner: a circular one, capped at half the side.
    const QPainterPath capsule = shapes::continuousRoundedRect(QRectF(0, 0, 30, 18), 20);
    // The radius of 20 is cut to 9, half of the height 18. The middle of the top edge stays
    // filled, while (1, 1) is about 11.3 from the corner's centre at (9, 9) and so lies outside.
    EXPECT_TRUE(capsule.contains(QPointF(15, 1)));
    EXPECT_FALSE(capsule.contains(QPointF(1, 1)));
}

TEST(Shapes, BorderStaysInsideTheEdge)
{
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(Qt::black);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter p(&image);
        shapes::fillAndBorder(p, QRectF(5, 5, 30, 20), 4, PMTheme::card, Qt::white, 2);
    }
    EXPECT_COLOR_NEAR(image.pixelColor(20, 4), Qt::black, 1) << "nothing outside the shape";
    // The shape starts at y = 5 and the border is 2 wide, so rows 5 and 6 are white and row 7 is
    // the fill. A stroke centred on the edge would spill into row 4.
    EXPECT_COLOR_NEAR(image.pixelColor(20, 5), Qt::white, 2);
    EXPECT_COLOR_NEAR(image.pixelColor(20, 6), Qt::white, 2);
    EXPECT_COLOR_NEAR(image.pixelColor(20, 7), PMTheme::card, 2);
}

} // namespace
