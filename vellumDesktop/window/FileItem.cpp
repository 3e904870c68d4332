/*
 * Keeps the first composed thumbnail, even a null one, so later calls don't compose again.
 */
#include "window/FileItem.h"

#include "window/MyImageBrowserViewController.h"

const QImage& FileItem::thumbnailImage() const
{
    if (!m_thumbnail)
        m_thumbnail = MyImageBrowserViewController::makeThumbnailImage(thumbnailPath, contentsType, haveSalesInfo);
    return *m_thumbnail;
}
