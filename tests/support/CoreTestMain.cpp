#include <QCoreApplication>

#include <gtest/gtest.h>

// The main of a test that needs Qt's event loop and no widgets
// (parlomatic_test's MAIN core).
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
