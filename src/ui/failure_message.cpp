#include "failure_message.h"

#include <string>

#include <QString>

#include "log.h"
#include "main_window.h"

namespace korvale {

void ShowFailure(TForm1& form, const char* text, std::string_view what, const Status& detail) {
    LogError(std::string(what) + ": " + detail.message());
    form.ShowMessageCentred(QString::fromUtf8(text));
}

}  // namespace korvale
