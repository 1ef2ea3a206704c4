#include <QApplication>

#include <gtest/gtest.h>

// The main of a test of widgets (parlomatic_test's MAIN widgets): they draw
// offscreen, so that renders are the same on every machine.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
