/*
 * Builds a throwaway application folder, runs vellumctl on it and writes rows straight into its
 * library database, so that tests start from known contents. A CtlBundle comes first, then "init"
 * through run(), then a CtlLibrary, which keeps only the folder's path. Both insert methods point
 * VELLUM_BUNDLE at that path before they ask for the default paths, so the rows land in the
 * library that vellumctl will read.
 */
#include "tests/integration/vellumctl/CtlLibrary.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/ScopedEnv.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDB_Contents.h"
#include "database/VellumDB_ContentsInfo.h"
#include "database/VellumDB_ContentsTag.h"
#include "database/VellumDB_Label.h"
#include "common/VellumUtilPath.h"

namespace ctltest {

CtlBundle::CtlBundle() : m_app(m_bundle.path() + "/VellumDesktop.app")
{
    std::filesystem::create_directories(m_app + "/Resources");
    std::filesystem::copy(std::string(std::getenv("VELLUM_BINARY_DIR")) + "/VellumDesktop.app/Resources/locale",
                          m_app + "/Resources/locale", std::filesystem::copy_options::recursive);
}

ProgramResult CtlBundle::run(std::vector<std::string> args) const
{
    // The global option has to stand before the command: {"list", "--trash"} becomes vellumctl
    // --bundle, the folder, list, --trash.
    args.insert(args.begin(), {BuiltProgram("vellumctl"), "--bundle", m_app});
    return RunProgram(args);
}

void CtlBundle::addMarker() const
{
    // The marker lies beside the application folder, not inside it, and is an empty file.
    m_bundle.writeFile("VellumDesktop.debug", "");
}

void CtlBundle::removeMarker() const
{
    std::filesystem::remove(m_bundle.path() + "/VellumDesktop.debug");
}

std::string CtlLibrary::addLabel(const std::string& name) const
{
    ScopedEnv bundle("VELLUM_BUNDLE", m_app);
    static int counter = 0;
    char id[17];
    // Sixteen hex digits and the terminator fill the 17 bytes; the first label gets
    // 0000000000000001. The counter is static, so ids stay distinct across the libraries of one
    // test process.
    std::snprintf(id, sizeof id, "%016x", ++counter);
    VellumDB_Label labels(VellumDBStartup::DefaultPaths().library);
    labels.OpenContents_DB();
    VellumDB_labeltable row;
    row.label_id = id;
    row.name = name;
    row.last_modify = VellumDB::CurrentUTCTime();
    labels.InsertData(row);
    return id;
}

std::int32_t CtlLibrary::addContent(const TestContent& content) const
{
    ScopedEnv bundle("VELLUM_BUNDLE", m_app);
    static int counter = 0;
    const std::string stem = "content" + std::to_string(++counter);
    const std::string db = VellumDBStartup::DefaultPaths().library;
    const std::string file = *VellumUtil::GetDirPath(VellumUtil::ContentsDir) + "/" + stem + ".pdf";
    if (content.withFile && !content.fileFrom.empty()) {
        std::filesystem::copy_file(content.fileFrom, file);
    } else if (content.withFile) {
        std::ofstream pdf(file, std::ios::binary);
        pdf << "%PDF-1.4\n%%EOF\n";
    }
    VellumDB_Contents contents(db);
    contents.OpenContents_DB();
    VellumDB_contentstable row;
    row.contents_id = stem + "-contents";
    row.download_id = stem + "-download";
    row.original_file_name = content.title + ".pdf";
    row.file_name = stem + ".pdf";
    row.file_type = "1";
    row.last_modify = VellumDB::CurrentUTCTime();
    row.recycle = content.recycle;
    row.delete_flag = content.deleteFlag;
    // The insert yields the content's number, which the information and tag rows below carry, so
    // it has to come first.
    const std::int32_t id = contents.InsertData(row);

    VellumDB_ContentsInfo infos(db);
    infos.OpenContents_DB();
    VellumDB_contentsinfotable info;
    info.id = id;
    info.title = content.title;
    info.author = content.author;
    info.distributor_name = content.distributor;
    info.keywords = content.keywords;
    info.download_date = content.downloadDate;
    // Without a date the field is left unset, not set to an empty string; the JSON listing test
    // expects null for such a content.
    if (!content.lastAccessDate.empty())
        info.last_access_date = content.lastAccessDate;
    infos.InsertData(info);

    if (content.labelId) {
        VellumDB_ContentsTag tags(db);
        tags.OpenContents_DB();
        tags.InsertData(VellumDB_contentstagtable{id, content.labelId});
    }
    return id;
}

} // namespace ctltest
