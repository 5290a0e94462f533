#include <cstdio>

#include <QApplication>
#include <QWidget>

#include "main_window_factory.h"
#include "session.h"
#include "startup.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QString::fromUtf8(korvale::kApplicationTitle));

    auto startup = korvale::PrepareDataFolder();
    if (!startup.error.empty()) {
        std::fprintf(stderr, "%s\n", startup.error.c_str());
        return 1;
    }
    auto& session = korvale::TheSession();
    session.DataDir = startup.dataDir;

    auto window = korvale::CreateMainWindow(session);
    window->show();
    return QApplication::exec();
}
