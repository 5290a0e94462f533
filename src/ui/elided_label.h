#pragma once

#include <QLabel>

namespace korvale {

// A one-line label that shows as much of its text as fits, ending in "…"
// when it is cut, and the whole text as its tooltip and accessible name.
class ElidedLabel final : public QLabel {
    Q_OBJECT

  public:
    explicit ElidedLabel(QWidget* parent);

    void SetFullText(const QString& text);
    [[nodiscard]] const QString& FullText() const { return fullText_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void Elide();
    QString fullText_;
};

}  // namespace korvale
