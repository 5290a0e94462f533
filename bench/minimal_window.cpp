// The floor for the window benchmark: a Qt Widgets program that only shows an
// empty 390 x 584 window.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("minimal"));
    window.setFixedSize(390, 584);
    window.show();
    return QApplication::exec();
}
