#include <QApplication>
#include <QIcon>

#include <gtest/gtest.h>

// Views draw offscreen so that renders are the same on every machine, with
// the program's own icon as the application badge.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(PM_APP_ICON_SVG)));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
