#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace korvale {

// The note `TForm7` that a manual check found nothing newer: "当前已是最新版本"
// with "确定". Created anew each time, and shown modally.
class TForm7 final : public QDialog {
    Q_OBJECT

  public:
    explicit TForm7(QWidget* owner);

    // "确定" closes the note.
    void Button1Click();

    QLabel* Label1 = nullptr;        // "当前已是最新版本"
    QPushButton* Button1 = nullptr;  // "确定"
};

}  // namespace korvale
