/*
 * Gives each test its own temporary bundle, a running web library server with one account, and a
 * library set up to reach that server. SetUp goes from the bundle to the server, then the account,
 * the library's identity and at last its settings, as each step uses the one before. Tests then
 * call stock to put a publication in the store and purchase to get a data file for it, both
 * through m_admin. TearDown takes back the process-wide CA setting and stops the server.
 */
#include "tests/integration/registration/RegistrationFixture.h"

#include <csignal>
#include <filesystem>

#include "library/LibraryStartup.h"
#include "tests/support/pdf/MetadataFixture.h"
#include "metadata/PDFStamper.h"
#include "common/QNBundle.h"
#include "common/QNHttpTransfer.h"
#include "common/QNUtilFile.h"
#include "common/VellumConfigFile.h"
#include "database/VellumDBUtil.h"
#include "database/VellumDB_Identity.h"
#include "common/VellumUtilPath.h"

namespace {

// Stamps with the metadata library, as the store of a full build does.
class FixtureStamper final : public weblibd::ContentsIdStamper {
public:
    void stamp(const std::string& input, const std::string& output, const std::string& contentsId) override
    {
        PDFStamper::stamp(input, output, contentsId);
    }
    bool writesTag() const override { return true; }
};

} // namespace

void RegistrationFixture::SetUp()
{
    // Writing to a connection whose other end has closed raises SIGPIPE, which would end the whole
    // test process. Ignored, it becomes an ordinary write error.
    std::signal(SIGPIPE, SIG_IGN);
    m_bundle = std::make_unique<TestBundle>();
    // VELLUM_BINARY_DIR must be set, as the result of getenv goes straight into a string.
    std::filesystem::copy(std::string(std::getenv("VELLUM_BINARY_DIR")) + "/VellumDesktop.app/Resources/locale",
                          m_bundle->path() + "/Resources/locale", std::filesystem::copy_options::recursive);

    weblibd::WebLibServer::Options options;
    options.dataDir = m_bundle->path() + "/server";
    options.certPath = m_certificates.certFile();
    options.keyPath = m_certificates.keyFile();
    options.logRequests = false;
    m_clock = std::make_shared<weblibd::SystemClock>();
    m_server = std::make_unique<weblibd::WebLibServer>(options, m_clock);
    m_server->start();
    m_admin = std::make_unique<weblibd::StoreAdmin>(m_server->database(), *m_clock);
    m_admin->createAccount(kUser, kAccessCode);

    LibraryStartup::InitFolderAndDataBase();
    {
        // The account is entered between the two startup steps, and the block closes this object
        // before Run is called.
        VellumDB_Identity identity(*VellumUtil::GetFilePath(VellumUtil::IdentityDB));
        identity.OpenContents_DB();
        identity.InsertData({"aid", kUser});
        identity.InsertData({"ac", kAccessCode});
    }
    LibraryStartup::Run();
    VellumConfigFile config;
    // The options name no port, so it is asked of the server, which must have been started by now.
    config.SetConfigInfo("production_host", "localhost:" + std::to_string(m_server->port()));
    config.SetConfigInfo("ca_bundle", m_certificates.caFile());
    QNHttpTransfer::SetCABundle(m_certificates.caFile());
}

void RegistrationFixture::TearDown()
{
    // The CA bundle is set for the whole process, while the certificates belong to one test.
    QNHttpTransfer::SetCABundle(std::nullopt);
    m_server->stop();
}

std::string RegistrationFixture::stock(const std::string& type, const std::string& title, const std::string& fileBytes,
                                       std::vector<weblibd::StoreAdmin::Sale> sales)
{
    // The counter goes up first, so the first file is stock1.pdf with the title "Document title
    // 1". That title differs from the store's, which lets a test tell which of the two was
    // applied.
    const std::string file = m_bundle->path() + "/stock" + std::to_string(++m_stocked) + ".pdf";
    MetadataFixture pdf;
    pdf.info = "<</Title(Document title " + std::to_string(m_stocked) + ")/Author(Doc Author)>>";
    m_bundle->writeFile("stock" + std::to_string(m_stocked) + ".pdf", fileBytes.empty() ? pdf.bytes() : fileBytes);
    weblibd::StoreAdmin::Publication publication;
    publication.file = file;
    publication.type = type;
    publication.title = title;
    publication.author = "Store Author";
    publication.sales = std::move(sales);
    FixtureStamper stamper;
    return m_admin->addPublication(publication, stamper);
}

std::string RegistrationFixture::purchase(const std::string& contentsId, const std::string& tag,
                                          const std::string& libraryIdForFile, const std::string& downloadId)
{
    const std::string folder =
        QNUtil::temporaryDirectory() + "VL" + std::to_string(::getpid()) + "-" + std::to_string(m_stocked);
    QNUtil::createDirectory(folder, {});
    weblibd::StoreAdmin::Purchase order;
    order.userId = kUser;
    order.contentsId = contentsId;
    order.libraryId = libraryIdForFile.empty() ? libraryId() : libraryIdForFile;
    // The random number lets one publication be purchased twice in a test without the second data
    // file replacing the first.
    order.outPath = m_bundle->path() + "/purchase-" + contentsId + "-" + std::to_string(std::rand()) + ".vld";
    order.downloadId = downloadId;
    order.tag = tag;
    m_admin->purchase(order);
    return order.outPath;
}

std::string RegistrationFixture::libraryId() const
{
    VellumDBUtil identity;
    identity.GetIdentityDBData();
    return identity.libraryId.value_or("");
}

std::string RegistrationFixture::contentsFolder() const
{
    return *VellumUtil::GetDirPath(VellumUtil::ContentsDir);
}

std::string RegistrationFixture::localized(const std::string& key) const
{
    return QNBundle::mainBundle()->localizedString(key, std::nullopt);
}
