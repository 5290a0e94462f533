#include "latest_version_note.h"

#include <QLabel>
#include <QPushButton>

namespace korvale {

TForm7::TForm7(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("TForm7"));
    setWindowTitle(QString::fromUtf8("升级提示"));
    setFixedSize(213, 96);
    setModal(true);

    Label1 = new QLabel(QString::fromUtf8("当前已是最新版本"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setGeometry(0, 18, 213, 18);

    Button1 = new QPushButton(QString::fromUtf8("确定"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(64, 54, 84, 26);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void TForm7::Button1Click() {
    accept();
}

}  // namespace korvale
