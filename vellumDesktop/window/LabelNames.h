#pragma once
#include <QString>

// The localized names of the fixed labels, which also stand in for their label IDs; and the
// trash box's own ID.
class LabelNames final {
public:
    static QString allContents();
    static QString unlabeled();
    static QString trashBox();
    static QString trashBoxID() { return QStringLiteral("_TRASH_BOX"); }
    // The path with a leading All-contents title and "/" removed.
    static QString withoutAllContents(const QString& path);
};
