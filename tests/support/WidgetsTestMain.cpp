#include <QApplication>
#include <QIcon>

#include <gtest/gtest.h>

// The main of a test of widgets (parlomatic_test's MAIN widgets): they draw
// offscreen, so that renders are the same on every machine, with the
// program's own icon where the views show it.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(PM_APP_ICON_SVG)));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
