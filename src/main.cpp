#include <QApplication>
#include <QFont>
#include <csignal>

#include "app/MainWindow.h"

int main(int argc, char** argv) {
    // A file-size limit fails the write (and the save says so) instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    // The screens are laid out in twips for a small 8-point face.
    QFont font = QApplication::font();
    font.setPointSize(8);
    QApplication::setFont(font);
    velk::MainWindow w;
    w.Start();
    return app.exec();
}
