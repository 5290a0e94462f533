/*
 * Reports failures: the technical detail goes to the log as "what: message", and a short Chinese
 * text goes to the listener, centred over the window.
 */
#include "failure_message.h"

#include <string>

#include <QString>

#include "file_messages.h"
#include "log.h"
#include "main_window.h"

namespace korvale {

void ShowFailure(TForm1& form, const char* text, std::string_view what, const Status& detail,
                 const std::filesystem::path& file) {
    LogError(std::string(what) + ": " + detail.message());
    form.ShowMessageCentred(QString::fromStdString(FileFailureText(text, file, detail)));
}

void ShowListsNotRead(TForm1& form, std::string_view what, const Status& detail,
                      const std::vector<std::string>& files) {
    LogError(std::string(what) + ": " + detail.message());
    std::string text = kListsNotRead;
    for (std::size_t i = 0; i < files.size(); ++i)
        text += (i == 0 ? "：" : "、") + files[i];
    form.ShowMessageCentred(QString::fromStdString(text));
}

}  // namespace korvale
