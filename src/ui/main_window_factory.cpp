/*
 * Builds a plain window with the program's title, fixed at 390 by 584 pixels, the same size
 * FormPaint draws the skin at, and one label that shows the session's data directory under the
 * title. The caller receives sole ownership of the window; the session is only read here, for its
 * DataDir.
 */
#include "main_window_factory.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "session.h"

namespace korvale {

// A plain stand-in until the real main window lands.
std::unique_ptr<QWidget> CreateMainWindow(Session& session) {
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QString::fromUtf8("Korvale 网络收音机"));
    window->setFixedSize(390, 584);
    auto* layout = new QVBoxLayout(window.get());
    layout->addWidget(new QLabel(QString::fromUtf8("Korvale 网络收音机\n") +
                                 QString::fromStdString(session.DataDir)));
    return window;
}

}  // namespace korvale
