#pragma once

// Tests reach a window's widgets by their object names, as style sheets and
// screen readers do, not through the window's members.
#include <QDialog>
#include <QObject>
#include <QString>
#include <QtGlobal>

namespace korvale::test {

// Whether `object` is `owner`'s own rather than inside a dialog `owner` holds
// (a dialog's widgets may carry the same names as the window's).
inline bool OwnChild(const QObject& owner, const QObject& object) {
    for (const QObject* up = object.parent(); up && up != &owner; up = up->parent()) {
        if (qobject_cast<const QDialog*>(up))
            return false;
    }
    return true;
}

// The child of `owner` of type T named `name`, or nullptr when there is none
// yet. Two of them would make every look-up ambiguous: that ends the tests.
template <class T>
T* FindChild(const QObject& owner, const char* name) {
    T* found = nullptr;
    for (T* candidate : owner.findChildren<T*>(QString::fromLatin1(name))) {
        if (!OwnChild(owner, *candidate))
            continue;
        if (found)
            qFatal("%s holds two objects named %s", qPrintable(owner.objectName()), name);
        found = candidate;
    }
    return found;
}

// The same for a child that must be there.
template <class T>
T* Child(const QObject& owner, const char* name) {
    T* found = FindChild<T>(owner, name);
    if (!found) {
        qFatal("%s has no %s named %s", qPrintable(owner.objectName()),
               T::staticMetaObject.className(), name);
    }
    return found;
}

}  // namespace korvale::test
