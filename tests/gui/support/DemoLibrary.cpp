/*
 * Builds a library folder and fills it with files and database rows. There are two ways in:
 * addContent writes one content through the table classes, while addGeneratedContents writes its
 * files and then fills the tables with SQL on the open connection. Both write the files first, so
 * a file that cannot be written throws before a row names it. The rows of one content share its
 * row ID across the contents, info, tag and sales tables. The database path is asked for anew in
 * each call.
 */
#include "tests/gui/support/DemoLibrary.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <filesystem>
#include <fstream>
#include <sqlite3.h>
#include <stdexcept>

#include "common/QNUtilCodec.h"
#include "common/QNUtilFile.h"
#include "common/QNUtilSystem.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDB_Contents.h"
#include "database/VellumDB_ContentsInfo.h"
#include "database/VellumDB_ContentsSales.h"
#include "database/VellumDB_ContentsTag.h"
#include "database/VellumDB_Label.h"
#include "common/VellumUtilPath.h"

namespace {

// Gives two characters for each byte: 8 bytes make a 16-character label ID, 16 bytes a
// 32-character file name.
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
    // Creating a link where something already stands would throw, so a second call on the same
    // folder keeps what is there.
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

// The layout follows the size in whole numbers. At 600x800 the lighter band starts at y 100 and is
// 160 high, the font is 66 pixels, and the title wraps in a box of 500x400 at (50, 266).
bool DemoLibrary::drawThumbnail(const std::string& path, QSize size, const QColor& cover, const std::string& title)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(cover);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRect(0, size.height() / 8, size.width(), size.height() / 5), cover.lighter(140));
    QFont font;
    // Small pictures keep a font of 8 pixels: a width of 60 would give 6.
    font.setPixelSize(std::max(8, size.width() / 9));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(size.width() / 12, size.height() / 3, size.width() * 5 / 6, size.height() / 2),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, QString::fromStdString(title));
    // The painter must let go of the image before it is saved.
    painter.end();
    return image.save(QString::fromStdString(path), "PNG");
}

std::int32_t DemoLibrary::addContent(const Content& content)
{
    const std::string folder = contentsFolder();
    const std::string fileName = randomHex(16) + ".pdf";
    if (content.withFile) {
        std::ofstream pdf(QNUtil::appendPathComponent(folder, fileName), std::ios::binary);
        // A header and an end marker without any page: the file exists under its name but has
        // nothing to show.
        pdf << "%PDF-1.4\n%%EOF\n";
        // A stream that failed to open ignores the write and stays failed, so this test after the
        // write catches that too.
        if (!pdf)
            throw std::runtime_error("cannot write the content file");
    }
    std::optional<std::string> thumbName;
    // A size with a zero or negative side counts as empty; thumbName then stays unset and so does
    // the info row's thumb_filename.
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
    // This insert comes first because the row ID it returns is the key of the info, tag and sales
    // rows below.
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
    info.last_access_date = content.lastOpened.value_or(content.downloadDate);
    info.keywords = content.keywords;
    infos.InsertData(info);

    if (content.labelId) {
        VellumDB_ContentsTag tags(db);
        tags.OpenContents_DB();
        tags.InsertData({id, *content.labelId});
    }
    if (content.sales) {
        VellumDB_ContentsSales sales(db);
        sales.OpenContents_DB();
        // The store number is derived from the row ID, so content 7 is linked to 10007. Just the
        // link is written here, not a store row of that number.
        sales.InsertData({id, 10000 + id});
    }
    return id;
}

void DemoLibrary::addGeneratedContents(const Generated& generated)
{
    // The recursive query further down yields its first row, 0, before it tests the count, so a
    // count of 0 would still insert one content.
    if (generated.count <= 0)
        return;
    const std::string folder = contentsFolder();
    static const QColor palette[] = {0x5c6bc0, 0xef5350, 0x66bb6a, 0xffa726, 0x8d6e63, 0x26c6da, 0xab47bc, 0x78909c};
    // At least one cover, because the index is taken modulo this number here and in the SQL.
    const int covers = std::max(1, generated.covers);
    for (int i = 0; i < covers; ++i) {
        const std::string name = QNUtil::appendPathComponent(folder, "generated-" + std::to_string(i) + ".png");
        // After the eight colours the palette starts again a step darker: cover 1 keeps its colour
        // at 100 percent, cover 9 is the same colour at 110.
        if (!drawThumbnail(name, generated.thumbnailSize, palette[i % 8].darker(100 + 10 * (i / 8)), ""))
            throw std::runtime_error("cannot write the thumbnail");
    }
    const auto writeFile = [&](const std::string& name) {
        std::ofstream pdf(QNUtil::appendPathComponent(folder, name), std::ios::binary);
        pdf << "%PDF-1.4\n%%EOF\n";
        if (!pdf)
            throw std::runtime_error("cannot write the content file");
    };
    if (generated.distinctFiles) {
        char name[32];
        for (int i = 0; i < generated.count; ++i) {
            // The pattern must stay the same as the one in the SQL's printf below, or the rows
            // would name files that do not exist: index 12 is generated-0000012.pdf in both.
            std::snprintf(name, sizeof name, "generated-%07d.pdf", i);
            writeFile(name);
        }
    } else {
        writeFile("generated.pdf");
    }

    VellumDB_Contents table(VellumDBStartup::DefaultPaths().library);
    // The handle comes from `table`, which therefore stays in scope until the commit.
    sqlite3* db = table.OpenContents_DB();
    // Runs one statement that returns no rows, with an optional text for ?1. A step that yields a
    // row counts as a failure, as does any error, and throws with SQLite's message. The statement
    // is finalized before the throw; finalizing a null one does nothing.
    const auto run = [db](const std::string& sql, const std::optional<std::string>& text = std::nullopt) {
        sqlite3_stmt* statement = nullptr;
        int code = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
        if (code == SQLITE_OK && text)
            sqlite3_bind_text(statement, 1, text->c_str(), -1, SQLITE_TRANSIENT);
        if (code == SQLITE_OK)
            code = sqlite3_step(statement);
        sqlite3_finalize(statement);
        if (code != SQLITE_DONE && code != SQLITE_OK)
            throw std::runtime_error(std::string("cannot generate the library: ") + sqlite3_errmsg(db));
    };
    // The new rows take the IDs after the highest one there is; they are registered, as a
    // registration leaves its content.
    const std::string numbers = "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i+1<" +
                                std::to_string(generated.count) + ") ";
    // An empty table has no maximum, so the base becomes 0 and the first new ID is 1.
    const std::string base = "(SELECT IFNULL(MAX(id),0) FROM library_contents)";
    const std::string fileName =
        generated.distinctFiles ? "printf('generated-%07d.pdf',i)" : std::string("'generated.pdf'");
    // Takes the write lock at once, so no other connection can add contents between reading the
    // highest ID and using it.
    run("BEGIN IMMEDIATE");
    // The base is stored because the first insert moves the maximum. With a highest ID of 5 and
    // 100 new contents, the rows get 6 to 105; asking again for the info table would give 105
    // instead of 5.
    run("CREATE TEMP TABLE generated_base AS SELECT " + base + " AS base");
    run(numbers +
        "INSERT INTO library_contents(id,contents_id,download_id,original_file_name,file_name,file_type,delete_flag,"
        "recycle,registerd,global_id) SELECT (SELECT base FROM generated_base)+i+1,printf('c%08d',i),"
        "printf('d%08d',i),printf('Title %d.pdf',i)," +
        fileName + ",'1',0,0,1,1 FROM n");
    // Uses the same base+i+1 as the contents insert, so each info row meets its content. With 8
    // covers, i = 100 becomes "Title 100" by "Author 3", with generated-4.png, downloaded at
    // 00:01:40.
    run(numbers +
        "INSERT INTO library_contents_info(id,title,author,distributor_name,thumb_filename,download_date,"
        "last_access_date) SELECT (SELECT base FROM generated_base)+i+1,printf('Title %d',i),"
        "printf('Author %d',i%97),'Store',printf('generated-%d.png',i%" +
        std::to_string(covers) +
        "),datetime('2026-01-01','+'||i||' seconds'),datetime('2026-01-01','+'||i||' seconds') FROM n");
    // The label ID is bound as ?1, so quotes in it cannot break the statement. With labelEvery 3
    // and 10 contents, i = 0, 3, 6 and 9 get the label.
    if (generated.labelId && generated.labelEvery > 0)
        run(numbers +
                "INSERT INTO library_contents_tag(id,label_id) SELECT (SELECT base FROM generated_base)+i+1,?1 "
                "FROM n WHERE i%" +
                std::to_string(generated.labelEvery) + "=0",
            generated.labelId);
    // The store number counts from i here, not from the row ID as in addContent: with salesEvery 5
    // the links go to 10000, 10005, 10010 and so on.
    if (generated.salesEvery > 0)
        run(numbers +
            "INSERT INTO library_contents_sales(id,sales_id) SELECT (SELECT base FROM generated_base)+i+1,"
            "10000+i FROM n WHERE i%" +
            std::to_string(generated.salesEvery) + "=0");
    // A temporary table lives as long as its connection; dropping it frees the name for another
    // run on the same one.
    run("DROP TABLE generated_base");
    run("COMMIT");
}
