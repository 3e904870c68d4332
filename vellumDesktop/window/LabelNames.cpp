/*
 * Looks up the titles of the fixed labels in the main bundle on each call and strips the
 * All-contents title from label paths.
 */
#include "window/LabelNames.h"

#include "common/QNBundle.h"

namespace {
QString localized(const char* key)
{
    return QString::fromStdString(QNBundle::mainBundle()->localizedString(key, std::nullopt));
}
} // namespace

QString LabelNames::allContents()
{
    return localized("VLMsgAllContents");
}

QString LabelNames::unlabeled()
{
    return localized("VLMsgUnlabeled");
}

QString LabelNames::trashBox()
{
    return localized("VLMsgTrashBox");
}

QString LabelNames::withoutAllContents(const QString& path)
{
    const QString prefix = allContents() + '/';
    // The bare title without a "/" after it is returned unchanged.
    return path.startsWith(prefix) ? path.mid(prefix.size()) : path;
}
