#pragma once

class QCoreApplication;

namespace korvale {

// Gives the standard buttons of every message box and dialog their Chinese
// texts ("确定", "取消", ...), whatever the desktop's language.
void InstallChineseButtonTexts(QCoreApplication& app);

}  // namespace korvale
