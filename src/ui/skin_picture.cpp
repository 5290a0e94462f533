/*
 * Gives back the cached pixmap, reloading only when the file's existence, modification time or
 * size differ from the last load.
 */
#include "skin_picture.h"

#include <QFileInfo>

namespace korvale {

const QPixmap& SkinPicture::Get() {
    const QFileInfo info(path_);
    const bool exists = info.exists();
    const QDateTime modified = exists ? info.lastModified() : QDateTime();
    // A missing file records -1 and a null time, so the picture reloads once the file appears.
    const qint64 size = exists ? info.size() : -1;
    if (!loaded_ || modified != loadedModified_ || size != loadedSize_) {
        pixmap_ = exists ? QPixmap(path_) : QPixmap();
        loadedModified_ = modified;
        loadedSize_ = size;
        loaded_ = true;
    }
    return pixmap_;
}

}  // namespace korvale
