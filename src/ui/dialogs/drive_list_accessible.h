#pragma once

#include <QString>

class QAccessibleInterface;
class QObject;

namespace bw {

// The accessible interface of the drive list (DriveList, Drive1), for
// QAccessible::installFactory. Qt's own combo box interface reads a drop-down's current text as
// its name on this platform, so the drive list would be heard as a path: this one keeps its
// accessible name as the name and gives the shown entry as its value and through a text
// interface, told of each change. The drop-down's list is its one child, as in Qt's, and the
// shown entry is the selected one there even while the list is closed, so a reader looking for
// the selected entry finds the shown drive.
QAccessibleInterface* DriveListFactory(const QString& className, QObject* object);

}  // namespace bw
