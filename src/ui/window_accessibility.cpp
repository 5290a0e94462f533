/*
 * Registers an accessibility factory that replaces Qt's descriptions for three kinds of widget.
 * The volume bar becomes a slider whose value can be set. A QLabel flagged as the status line
 * becomes a status bar named by its text. Plain QWidget containers and windows list only the
 * children that pass OnTree. The flags are dynamic properties set by KeepOffAccessibilityTree and
 * MarkAsStatusLine; for all other keys the factory returns nullptr.
 */
#include "window_accessibility.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QFocusFrame>
#include <QLabel>
#include <QMenu>
#include <QWidget>

#include "volume_bar_label.h"

namespace korvale {
namespace {

constexpr const char* kOffTreeProperty = "korvaleOffAccessibilityTree";
constexpr const char* kStatusLineProperty = "korvaleStatusLine";

// A child counts only when it is a non-window widget that is not hidden and not flagged off the
// tree; menus and focus frames are left out as well. isHidden tests the widget's own state, not
// its ancestors'.
bool OnTree(const QObject* object) {
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget && !widget->isWindow() && !widget->isHidden() &&
           !widget->property(kOffTreeProperty).toBool() && !qobject_cast<const QMenu*>(widget) &&
           !qobject_cast<const QFocusFrame*>(widget);
}

// A container whose children are only those a sighted listener can see: a
// list hidden under the drill-down panel is not read out.
class ShownChildrenAccessible final : public QAccessibleWidget {
  public:
    explicit ShownChildrenAccessible(QWidget* widget, QAccessible::Role role)
        : QAccessibleWidget(widget, role) {}

    // The shown children are recomputed on every call, so the count follows show and hide. child
    // and indexOfChild use the same creation order.
    int childCount() const override { return static_cast<int>(ShownChildren().size()); }

    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> children = ShownChildren();
        if (index < 0 || index >= children.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(children.at(index));
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child)
            return -1;
        // A child that is not among the shown widgets gives indexOf's -1.
        return static_cast<int>(ShownChildren().indexOf(qobject_cast<QWidget*>(child->object())));
    }

  private:
    QList<QWidget*> ShownChildren() const {
        QList<QWidget*> shown;
        for (QObject* object : widget()->children()) {
            if (OnTree(object))
                shown.append(static_cast<QWidget*>(object));
        }
        return shown;
    }
};

// The volume bar as a slider from 0 to 100 that a screen reader can set.
class VolumeSliderAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit VolumeSliderAccessible(VolumeBarLabel* bar)
        : QAccessibleWidget(bar, QAccessible::Slider) {}

    // Qt asks for the value interface through interface_cast; without this branch the slider would
    // expose no value.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return Bar()->Volume(); }
    // Setting only makes a request: the value read back changes once the owner calls ShowVolume.
    void setCurrentValue(const QVariant& value) override { Bar()->RequestVolume(value.toInt()); }
    QVariant maximumValue() const override { return VolumeBarLabel::kMaximum; }
    QVariant minimumValue() const override { return VolumeBarLabel::kMinimum; }
    QVariant minimumStepSize() const override { return VolumeBarLabel::kStep; }

  private:
    VolumeBarLabel* Bar() const { return static_cast<VolumeBarLabel*>(widget()); }
};

// The status line: read as a status bar, its text as its name. The label
// itself reports each change of its text.
class StatusLineAccessible final : public QAccessibleWidget {
  public:
    explicit StatusLineAccessible(QLabel* label)
        : QAccessibleWidget(label, QAccessible::StatusBar) {}

    QString text(QAccessible::Text t) const override {
        // An explicit accessible name wins over the label's text.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

// The key names the class Qt is looking up for `object`; each branch tests both the cast and the
// key, so each interface answers only for the class it was written for.
QAccessibleInterface* WindowAccessibleFactory(const QString& key, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (auto* bar = qobject_cast<VolumeBarLabel*>(widget);
        bar && key == QLatin1String(VolumeBarLabel::staticMetaObject.className()))
        return new VolumeSliderAccessible(bar);
    if (auto* label = qobject_cast<QLabel*>(widget);
        label && key == QLatin1String("QLabel") && label->property(kStatusLineProperty).toBool())
        return new StatusLineAccessible(label);
    // Plain containers and top-level windows of our own: only shown children.
    if (key == QLatin1String("QWidget"))
        return new ShownChildrenAccessible(
            widget, widget->isWindow() ? QAccessible::Window : QAccessible::Client);
    return nullptr;
}

}  // namespace

// The function-local static installs the factory at most once; C++ runs its initialiser once even
// if first calls race.
void InstallWindowAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(WindowAccessibleFactory);
        return true;
    }();
    (void)installed;
}

void KeepOffAccessibilityTree(QWidget& widget) {
    widget.setProperty(kOffTreeProperty, true);
}

void MarkAsStatusLine(QWidget& label) {
    label.setProperty(kStatusLineProperty, true);
}

QString ClockAccessibleName(const QString& digits) {
    return QString::fromUtf8("已收听 ") + digits;
}

void AnnounceChildrenChanged(QWidget& container) {
    // ObjectReorder makes screen readers fetch the child list again, which ShownChildrenAccessible
    // recomputes from the children shown now.
    QAccessibleEvent changed(&container, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&changed);
}

}  // namespace korvale
