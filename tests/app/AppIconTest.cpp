#include "app/AppIcon.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pm {
namespace {

const QString id = QStringLiteral(PARLOMATIC_APP_ID);

bool copyInto(const QString& from, const QString& folder, const QString& name)
{
    return QDir().mkpath(folder) && QFile::copy(from, QDir(folder).filePath(name));
}

// The build's own hicolor tree: the PNGs the icon renderer made.
TEST(AppIconTest, TheRenderedSizesAreUsedEachAtItsSize)
{
    const QIcon icon = applicationIcon(QStringLiteral(PM_RENDERED_ICONS));
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    for (const int side : {16, 24, 32, 48, 64, 128, 256, 512})
        EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
    // A tray's 16 pixels: the drawn 16-pixel image, the tile filled to its
    // edges, its corners rounded off and the white bubble at its centre.
    const QImage small = icon.pixmap(QSize(16, 16)).toImage();
    ASSERT_EQ(small.size(), QSize(16, 16));
    EXPECT_GT(qAlpha(small.pixel(8, 0)), 200);
    EXPECT_LT(qAlpha(small.pixel(0, 0)), 128);
    const QColor bubble = small.pixelColor(3, 5);
    EXPECT_GT(bubble.lightness(), 200) << bubble.name().toStdString();
}

TEST(AppIconTest, TheSvgServesWhereNoPngIsAndTheThemeWhereNeitherIs)
{
    QTemporaryDir scalableOnly;
    ASSERT_TRUE(copyInto(QStringLiteral(PM_ICON_SVG), scalableOnly.filePath(QStringLiteral("scalable/apps")),
        id + QStringLiteral(".svg")));
    const QIcon fromSvg = applicationIcon(scalableOnly.path());
    ASSERT_FALSE(fromSvg.isNull());
    EXPECT_EQ(fromSvg.pixmap(QSize(96, 96)).size(), QSize(96, 96));

    // Nothing beside the program: the desktop's icon theme, here one that has it.
    QTemporaryDir empty;
    QTemporaryDir themes;
    const QString png48 = QStringLiteral(PM_RENDERED_ICONS "/48x48/apps/") + id + QStringLiteral(".png");
    ASSERT_TRUE(copyInto(png48, themes.filePath(QStringLiteral("hicolor/48x48/apps")), id + QStringLiteral(".png")));
    QFile index(themes.filePath(QStringLiteral("hicolor/index.theme")));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n");
    index.close();
    const QStringList savedPaths = QIcon::themeSearchPaths();
    const QString savedTheme = QIcon::themeName();
    const auto restore = qScopeGuard([&] {
        QIcon::setThemeSearchPaths(savedPaths);
        QIcon::setThemeName(savedTheme);
    });
    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName(QStringLiteral("hicolor"));
    EXPECT_FALSE(applicationIcon(empty.path()).isNull());

    // Neither: no icon, and the views show their fallback symbol.
    QIcon::setThemeSearchPaths({empty.path()});
    EXPECT_TRUE(applicationIcon(empty.path()).isNull());
}

} // namespace
} // namespace pm

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
