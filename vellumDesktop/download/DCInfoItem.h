#pragma once
#include <QImage>
#include <QString>
#include <cstdint>

// One content of the download dialog, as read when the dialog is built.
struct DCInfoItem {
    QImage image; // composed thumbnail without the sales icon; made when first shown
    QString thumbPath; // the thumbnail file it is made from
    QString title;
    QString author;
    QString fileType; // type code as decimal text
    QString downloaddate; // "VLDCInfoDownloadText" + the local download date
    QString primarykeyid; // row id as decimal text
    std::int64_t size = 0; // file_size of the contents row
    QString path; // the content file; empty when the row names none
};
