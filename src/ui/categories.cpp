#include "categories.h"

#include <QRegularExpression>

namespace korvale {

Category CategoryOf(const QString& caption) {
    struct Entry {
        QString caption;
        Category category;
    };
    // Asked for every painted row: the captions are converted once.
    static const Entry kEntries[] = {
        {QString::fromUtf8(kAllStationsCaption), Category::AllStations},
        {QString::fromUtf8(kRecommendedCaption), Category::Recommended},
        {QString::fromUtf8(kTypesCaption), Category::Types},
        {QString::fromUtf8(kAreasCaption), Category::Areas},
        {QString::fromUtf8(kFavouritesCaption), Category::Favourites},
    };
    for (const Entry& entry : kEntries) {
        if (caption == entry.caption)
            return entry.category;
    }
    return Category::None;
}

bool IsAddFavouriteCaption(const QString& caption) {
    // An accelerator in brackets at the end, then any remaining marker.
    static const QRegularExpression kBracketed(QStringLiteral("\\(&.\\)$"));
    QString plain = caption;
    plain.remove(kBracketed);
    plain.remove(QLatin1Char('&'));
    return plain == QString::fromUtf8(kAddFavouriteCaption);
}

}  // namespace korvale
