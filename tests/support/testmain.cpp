// Test entry: a QApplication on the offscreen platform unless the environment names another; the
// disc read by the build's reader program, as the installed player reads it (a test executable
// does not sit beside it).

#include "dvd/engine/readerprogram.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    engine::setReaderProgram(QStringLiteral(CORDALUNE_READER_PROGRAM));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
