#pragma once
#include <QString>
#include "common/WebLibVocabulary.h"

// The localized names of the fixed labels, which also stand in for their label IDs; and the
// trash box's own ID.
class LabelNames final {
public:
    static QString allContents();
    static QString unlabeled();
    static QString trashBox();
    static QString trashBoxID() { return QString::fromLatin1(WebLibLabel::kTrashBoxId); }
    // The path with a leading All-contents title and "/" removed.
    static QString withoutAllContents(const QString& path);
};
