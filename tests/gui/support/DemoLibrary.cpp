#include "DemoLibrary.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "QNUtilCodec.h"
#include "QNUtilFile.h"
#include "QNUtilSystem.h"
#include "VellumDBStartup.h"
#include "VellumDB_Contents.h"
#include "VellumDB_ContentsInfo.h"
#include "VellumDB_ContentsSales.h"
#include "VellumDB_ContentsTag.h"
#include "VellumDB_Label.h"
#include "VellumUtilPath.h"

namespace {

std::string randomHex(std::size_t bytes)
{
    return QNUtil::base16enc(QNUtil::randomData(bytes));
}

std::string contentsFolder()
{
    return *VellumUtil::GetDirPath(VellumUtil::ContentsDir, true);
}

} // namespace

void DemoLibrary::create(const std::string& bundlePath, const std::string& resourcesFrom, bool withDatabases)
{
    namespace fs = std::filesystem;
    fs::create_directories(bundlePath);
    const fs::path resources = fs::path(bundlePath) / "Resources";
    if (!fs::exists(resources))
        fs::create_directory_symlink(resourcesFrom, resources);
    if (withDatabases)
        VellumDBStartup::InitDataBase();
}

std::string DemoLibrary::addLabel(const std::string& name, int deleteFlag)
{
    VellumDB_Label labels(VellumDBStartup::DefaultPaths().library);
    labels.OpenContents_DB();
    VellumDB_labeltable row;
    row.label_id = randomHex(8);
    row.name = name;
    row.last_modify = VellumDB::CurrentUTCTime();
    row.delete_flag = deleteFlag;
    labels.InsertData(row);
    return *row.label_id;
}

bool DemoLibrary::drawThumbnail(const std::string& path, QSize size, const QColor& cover, const std::string& title)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(cover);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRect(0, size.height() / 8, size.width(), size.height() / 5), cover.lighter(140));
    QFont font;
    font.setPixelSize(std::max(8, size.width() / 9));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(size.width() / 12, size.height() / 3, size.width() * 5 / 6, size.height() / 2),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, QString::fromStdString(title));
    painter.end();
    return image.save(QString::fromStdString(path), "PNG");
}

std::int32_t DemoLibrary::addContent(const Content& content)
{
    const std::string folder = contentsFolder();
    const std::string fileName = randomHex(16) + ".pdf";
    if (content.withFile) {
        std::ofstream pdf(QNUtil::appendPathComponent(folder, fileName), std::ios::binary);
        pdf << "%PDF-1.4\n%%EOF\n";
        if (!pdf)
            throw std::runtime_error("cannot write the content file");
    }
    std::optional<std::string> thumbName;
    if (!content.thumbnailSize.isEmpty()) {
        thumbName = randomHex(16) + ".png";
        if (!drawThumbnail(QNUtil::appendPathComponent(folder, *thumbName), content.thumbnailSize, content.cover,
                           content.title))
            throw std::runtime_error("cannot write the thumbnail");
    }

    const std::string db = VellumDBStartup::DefaultPaths().library;
    VellumDB_Contents contents(db);
    contents.OpenContents_DB();
    VellumDB_contentstable row;
    row.contents_id = randomHex(16);
    row.download_id = randomHex(16);
    row.original_file_name = content.title + ".pdf";
    row.file_name = fileName;
    row.file_type = content.fileType;
    row.last_modify = VellumDB::CurrentUTCTime();
    row.delete_flag = content.deleteFlag;
    row.recycle = content.recycle;
    const std::int32_t id = contents.InsertData(row);

    VellumDB_ContentsInfo infos(db);
    infos.OpenContents_DB();
    VellumDB_contentsinfotable info;
    info.id = id;
    info.title = content.title;
    info.author = content.author;
    info.distributor_name = content.distributor;
    info.thumb_filename = thumbName;
    info.download_date = content.downloadDate;
    info.last_access_date = content.downloadDate;
    infos.InsertData(info);

    if (content.labelId) {
        VellumDB_ContentsTag tags(db);
        tags.OpenContents_DB();
        tags.InsertData({id, *content.labelId});
    }
    if (content.sales) {
        VellumDB_ContentsSales sales(db);
        sales.OpenContents_DB();
        sales.InsertData({id, 10000 + id});
    }
    return id;
}
