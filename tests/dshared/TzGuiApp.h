// One QApplication for the widget tests, always on the offscreen platform.
#pragma once

#include <QApplication>

inline QApplication& TzTestApp()
{
    static int argc = 1;
    static char name[] = "dshared_gui_tests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}
