#include "button_texts.h"

#include <QCoreApplication>
#include <QString>
#include <QTranslator>

namespace korvale {
namespace {

// The standard buttons' texts come from the platform theme, in English
// unless a translation is installed; the program's language is Chinese.
class ChineseButtonTexts final : public QTranslator {
  public:
    using QTranslator::QTranslator;

    QString translate(const char* /*context*/, const char* sourceText,
                      const char* /*disambiguation*/, int /*n*/) const override {
        if (!sourceText)
            return {};
        const QString source = QString::fromLatin1(sourceText).remove(QLatin1Char('&'));
        struct Text {
            const char* english;
            const char* chinese;
        };
        static const Text kTexts[] = {
            {"OK", "确定"}, {"Cancel", "取消"}, {"Yes", "是"}, {"No", "否"}, {"Close", "关闭"},
        };
        for (const Text& text : kTexts) {
            if (source == QLatin1String(text.english))
                return QString::fromUtf8(text.chinese);
        }
        return {};
    }

    bool isEmpty() const override { return false; }
};

}  // namespace

void InstallChineseButtonTexts(QCoreApplication& app) {
    // Owned by the application; installed once.
    const QString name = QStringLiteral("ChineseButtonTexts");
    if (app.findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* texts = new ChineseButtonTexts(&app);
    texts->setObjectName(name);
    QCoreApplication::installTranslator(texts);
}

}  // namespace korvale
