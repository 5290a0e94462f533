/*
 * Supplies the whole Qt style sheet as one string: a dark body with amber (255, 170, 0) for hover,
 * selection, progress and default states. A rule written as #Name applies only to a widget whose
 * objectName matches exactly, so a renamed widget loses its rule without any warning.
 */
#include "style_sheet.h"

namespace korvale {

// Several RGB values repeat palette.h literally (the body, the search word, the search box, both
// clock colours and the accent), so a change to a palette constant is not seen here, nor the
// reverse.
QString KorvaleStyleSheet() {
    // A raw string, so quotes and line breaks need no escaping. Scroll bars lose their arrow
    // buttons through the zero-sized add-line and sub-line parts; the default push button is
    // painted the same as a pressed one; the unlit clock takes the body colour as its background,
    // while the lit clock's background is transparent.
    return QString::fromUtf8(R"(
QWidget { color: #dcdee2; font-size: 12px; }
QWidget#TForm1 { background: transparent; }
QWidget#Panel1, QWidget#Panel2 { background: rgb(40, 42, 46); }
QLabel#Label1 { color: rgb(143, 143, 143); }
QLabel#Label2 { color: #9fa3aa; }
QLabel#Label4 { color: #f2f2f2; font-size: 13px; }
QLabel#NowPlayingLabel { color: #c9b27c; font-size: 11px; }
QLabel#Label5 { color: #b9bcc2; }
QLineEdit#Edit1 {
    background: rgb(42, 37, 34); color: #e6e6e6; border: 1px solid #4a4036;
    border-radius: 3px; padding: 0 4px; selection-background-color: #b8860b;
}
QTreeWidget, QTableView {
    background: rgb(40, 42, 46); alternate-background-color: rgb(44, 46, 50);
    border: none; outline: none; selection-background-color: rgb(72, 60, 38);
    selection-color: #ffcf66;
}
QTreeWidget::item { height: 22px; }
QTreeWidget::item:selected { background: rgb(72, 60, 38); color: #ffcf66; }
QTreeWidget::item:hover, QTableView::item:hover { background: rgb(52, 54, 59); }
QToolButton { border: none; background: transparent; }
QToolButton:hover { background: rgba(255, 170, 0, 30); border-radius: 4px; }
QToolButton:pressed { background: rgba(255, 170, 0, 60); border-radius: 4px; }
QScrollBar:vertical { background: rgb(36, 38, 41); width: 8px; margin: 0; }
QScrollBar::handle:vertical { background: rgb(78, 81, 88); min-height: 24px; border-radius: 4px; }
QScrollBar::handle:vertical:hover { background: rgb(255, 170, 0); }
QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QScrollBar:horizontal { background: rgb(36, 38, 41); height: 8px; }
QScrollBar::handle:horizontal { background: rgb(78, 81, 88); min-width: 24px; border-radius: 4px; }
QMenu { background: rgb(34, 36, 40); border: 1px solid rgb(70, 72, 78); padding: 4px; }
QMenu::item { padding: 5px 22px; color: #dcdee2; }
QMenu::item:selected { background: rgb(255, 170, 0); color: rgb(30, 30, 30); border-radius: 3px; }
QMessageBox, QDialog { background: rgb(40, 42, 46); }
QMessageBox QLabel { color: #e6e6e6; font-size: 13px; }
QPushButton {
    background: rgb(58, 61, 67); color: #eeeeee; border: 1px solid rgb(84, 88, 96);
    border-radius: 4px; padding: 4px 16px; min-width: 60px;
}
QPushButton:hover { border-color: rgb(255, 170, 0); }
QPushButton:pressed, QPushButton:default { background: rgb(255, 170, 0); color: rgb(30, 30, 30); }
QProgressBar { background: rgb(30, 32, 35); border: 1px solid rgb(70, 72, 78); border-radius: 3px;
    text-align: center; color: #eeeeee; }
QProgressBar::chunk { background: rgb(255, 170, 0); }
QCheckBox { color: #dcdee2; }
QLCDNumber#VrClock1Unlit { color: rgb(95, 84, 70); background: rgb(40, 42, 46); }
QLCDNumber#VrClock1 { color: rgb(255, 170, 0); background: transparent; }
QToolTip { background: rgb(34, 36, 40); color: #eeeeee; border: 1px solid rgb(255, 170, 0); }
)");
}

}  // namespace korvale
