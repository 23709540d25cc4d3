#pragma once
// Runs a modal dialog's loop in a test: `whileOpen` runs once the loop is running and must close
// the dialog; should it not, the dialog is closed after a while and the test fails, rather than
// the run hanging.

#include <QApplication>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

inline void runModal(const std::function<void()> &open, const std::function<void()> &whileOpen)
{
    QTimer failsafe;
    failsafe.setSingleShot(true);
    QObject::connect(&failsafe, &QTimer::timeout, [] {
        ADD_FAILURE() << "the dialog stayed open";
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    failsafe.start(30000);
    QTimer::singleShot(0, &failsafe, whileOpen);
    open();
}
