#include <QApplication>

#include "app/MainWindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    velk::MainWindow w;
    w.Start();
    return app.exec();
}
