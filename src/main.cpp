#include <QApplication>
#include <QFont>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "app/MainWindow.h"

namespace {

bool IsSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

const char kNoDisplay[] =
    "velk: no graphical display found; start VELK in a desktop session (velk-master and velk-means run without one)\n";

// While the application starts, Qt's messages are held back: when it cannot connect to the
// window system, one line says so instead of its abort; otherwise they are passed on.
std::vector<std::pair<QtMsgType, QString>>& Held() {
    static std::vector<std::pair<QtMsgType, QString>> held;
    return held;
}

void HoldDuringStartup(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtFatalMsg) {
        const char* display = std::getenv("DISPLAY");
        if (display && *display)
            std::fprintf(stderr, "velk: cannot open the display \"%s\"; start VELK in a desktop session\n", display);
        else
            std::fputs(kNoDisplay, stderr);
        std::_Exit(1);
    }
    Held().emplace_back(type, text);
}

}  // namespace

int main(int argc, char** argv) {
    // Without a display Qt would abort with a long story; the program says it in one line.
    if (!IsSet("QT_QPA_PLATFORM") && !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) {
        std::fputs(kNoDisplay, stderr);
        return 1;
    }
    QCoreApplication::setApplicationName(QStringLiteral("velk"));
    // A file-size limit fails the write (and the save says so) instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    QtMessageHandler previous = qInstallMessageHandler(HoldDuringStartup);
    QApplication app(argc, argv);
    qInstallMessageHandler(previous);
    for (const auto& [type, text] : Held()) qt_message_output(type, QMessageLogContext(), text);
    Held().clear();
    velk::MainWindow w;
    w.Start();
    return app.exec();
}
