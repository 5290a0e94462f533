/*
 * Builds the fixed-size modal note that nothing newer was found, whose one button closes it.
 */
#include "latest_version_note.h"

#include <QLabel>
#include <QPushButton>

#include "named_widget.h"

namespace korvale {

TForm7::TForm7(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("TForm7"));
    setWindowTitle(QString::fromUtf8("升级提示"));
    setFixedSize(213, 96);
    setModal(true);

    Label1 = MakeNamed<QLabel>(this, "Label1", {0, 18, 213, 18});
    Label1->setText(QString::fromUtf8("当前已是最新版本"));
    Label1->setAlignment(Qt::AlignCenter);

    Button1 = MakeNamed<QPushButton>(this, "Button1", {64, 54, 84, 26});
    Button1->setText(QString::fromUtf8("确定"));
    // As the default button it also answers Enter.
    Button1->setDefault(true);
    // The click goes through Button1Click, so calling that handler by name acts as a click does.
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void TForm7::Button1Click() {
    // accept() hides the note with the Accepted result.
    accept();
}

}  // namespace korvale
