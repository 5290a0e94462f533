/*
 * Reports why the program cannot start to the log and to standard error. It shows a blocking
 * message box only on platforms where one can be seen and answered.
 */
#include "start_failure.h"

#include <cstdio>

#include <QGuiApplication>
#include <QMessageBox>
#include <QString>

#include "log.h"
#include "startup.h"

namespace korvale {

bool CanShowBoxes(const QString& platformName) {
    // Every other platform name counts as able to show boxes.
    return platformName != QStringLiteral("offscreen") && platformName != QStringLiteral("minimal");
}

void ReportStartFailure(const std::string& text) {
    LogError("Korvale cannot start: " + text);
    std::fprintf(stderr, "%s\n", text.c_str());
    if (CanShowBoxes(QGuiApplication::platformName()))
        ShowStartFailureBox(text);
}

void ShowStartFailureBox(const std::string& text) {
    QMessageBox::critical(nullptr, QString::fromUtf8(kApplicationTitle), QString::fromUtf8(text));
}

}  // namespace korvale
