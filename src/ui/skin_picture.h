#pragma once

#include <QDateTime>
#include <QPixmap>
#include <QString>

namespace korvale {

// A picture file of the program folder, decoded once and decoded again only
// when the file on disk changes (its time or size).
class SkinPicture final {
  public:
    explicit SkinPicture(QString path) : path_(std::move(path)) {}

    // The current picture; a null pixmap when the file is missing or unreadable.
    const QPixmap& Get();
    const QString& Path() const { return path_; }

  private:
    QString path_;
    QDateTime loadedModified_;
    qint64 loadedSize_ = -1;
    bool loaded_ = false;
    QPixmap pixmap_;
};

}  // namespace korvale
