#include <QApplication>
#include <QIcon>

#include <gtest/gtest.h>

// Widget tests draw offscreen so that renders are the same on every machine,
// with the program's own icon where the views show it.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#ifdef PM_APP_ICON_SVG
    QApplication::setWindowIcon(QIcon(QStringLiteral(PM_APP_ICON_SVG)));
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
