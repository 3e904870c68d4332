/*
 * Tests the self-update from end to end: the fixture builds a new version, zips and signs it and
 * serves it over https from a local server, and UpdateInstaller downloads, checks, unpacks and
 * installs it over a test bundle. Two signatures are involved: one over the archive, checked
 * before unpacking, and one over the manifest inside it, checked against the unpacked files. Most
 * tests go through buildNewVersion, UpdateManifest::WriteSigned, publish and prepare in that
 * order, and spoil one thing on the way. A failed check comes back as a refusal text, a failed
 * download as an exception.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

#include "common/ChildProcess.h"
#include "common/QNException.h"
#include "common/QNHttpTransfer.h"
#include "common/QNUtilFile.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedTempDir.h"
#include "tests/support/FileContents.h"
#include "tests/support/TestBundle.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestHttpServer.h"
#include "update/SelfUpdate.h"
#include "update/UpdateArchiveSignature.h"
#include "update/UpdateChecker.h"
#include "update/UpdateInstaller.h"
#include "common/VellumConfigFile.h"
#include "update/UpdateManifest.h"
#include "update/UpdateSignature.h"

namespace fs = std::filesystem;

namespace {

// Creates the parent folders and replaces an existing file's contents. The stream is a temporary
// that closes at the end of the statement, so the text is on disk when the function returns.
void writeText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Remembers the messages and positions shown.
class ProgressRecorder final : public QNProgress::IControlImplBase {
public:
    // Keeps the value after GetRangedPos has mapped it, not the raw position passed in.
    void SetPos(std::int32_t position, bool) override { positions.push_back(GetRangedPos(position)); }
    void SetMsg(const std::string& text, bool) override { messages.push_back(text); }
    std::vector<std::int32_t> positions;
    std::vector<std::string> messages;
};

// The running application (a test bundle with a library folder), a new version of it built,
// signed and zipped by the test, and a web server handing out the archive.
class UpdateArchive : public ::testing::Test {
protected:
    UpdateArchive() : m_tmp("TMPDIR", m_tmpDir.path()), server(certificates.certFile(), certificates.keyFile())
    {
        appName = QNUtil::lastPathComponent(bundle.path());
        bundle.writeFile("bin/vellumDesktop", "old program");
        bundle.writeFile("Vellum/contents/book.pdf", "the user's book");
        bundle.writeFile("VellumResource/old-only.txt", "old resource");
        keys = UpdateSignature::GenerateKeyPair();
        // The handlers read the fixture's fields when a request arrives, so a test can change the
        // bytes, the signature or the version answer after publish and before the next prepare.
        server.server().Get("/update.zip", [this](const httplib::Request&, httplib::Response& response) {
            ++archiveFetches;
            if (archiveMissing)
                response.status = 404;
            else
                response.set_content(archiveBytes, "application/zip");
        });
        server.server().Get("/update.zip.sig", [this](const httplib::Request&, httplib::Response& response) {
            ++signatureFetches;
            if (signatureText) {
                response.set_content(*signatureText, "text/plain");
            } else {
                // A server's error page, longer than any signature file.
                response.set_content(std::string(10000, 'x'), "text/html");
                // A reset signatureText means that no signature is published.
                response.status = 404;
            }
        });
        server.server().Get(R"(/redirect/.*)", [this](const httplib::Request&, httplib::Response& response) {
            response.set_redirect(redirectTarget, 302);
        });
        server.server().Post("/Vellum/GetVersion", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(versionAnswer, "text/xml");
        });
        // The routes are all registered before the server starts to answer.
        server.start();
        // The CA bundle is a setting for the whole process: it makes the client accept the test
        // server's certificate, and the destructor takes it back so that later tests are not
        // affected.
        QNHttpTransfer::SetCABundle(certificates.caFile());
    }
    ~UpdateArchive() override { QNHttpTransfer::SetCABundle(std::nullopt); }

    // A complete new version in <build>/<appName>.
    fs::path buildNewVersion()
    {
        const fs::path app = m_build.path() + "/" + appName;
        writeText(app / "bin/vellumDesktop", "new program");
        fs::permissions(app / "bin/vellumDesktop", fs::perms::owner_all);
        writeText(app / "Resources/Info.plist", "<plist/>");
        writeText(app / "VellumResource/VellumPlugin.plugin/Contents/plugin.so", "plug-in");
        writeText(app / "lib/libreader.so.1", "library");
        // create_symlink fails when the link already exists, so a test that builds the new version
        // repeatedly must remove the old folder first.
        fs::create_symlink("libreader.so.1", app / "lib/libreader.so");
        return app;
    }

    // Zips <build>/<appName> as the release does, signs the archive with `signer` (when given)
    // and serves both; returns the archive's address.
    std::string publish(const std::vector<std::string>& extraEntries = {}, std::optional<std::string> signer = {})
    {
        const std::string archive = m_build.path() + "/update.zip";
        // env -C runs zip inside the build folder, so the entry names start with the application's
        // name. With -r folders are entered, and with -y links are stored as links and not as
        // copies of their targets. zip adds to an archive that is already there, which is why the
        // loops below delete update.zip after each case.
        std::vector<std::string> argv = {"env", "-C", m_build.path(), "zip", "-qry", archive, appName};
        argv.insert(argv.end(), extraEntries.begin(), extraEntries.end());
        const auto zipped = RunProgram(argv);
        EXPECT_EQ(zipped.exitCode, 0) << zipped.err;
        // The server hands out this copy in memory; changing it later leaves the file on disk as
        // it was.
        archiveBytes = readFile(archive);
        UpdateArchiveSignature::Statement statement;
        try {
            // When Describe refuses the archive, the statement is put together by hand with the
            // true digest and size and a roomy budget of 1 GB and 1000 entries. The archive's
            // signature then holds, and the refusal has to come from unpacking.
            statement = UpdateArchiveSignature::Describe(archive);
        } catch (const QNException&) {
            // An archive the signer's tool refuses, signed anyway: the updater must refuse it too.
            statement = {UpdateArchiveSignature::DigestOfFile(archive), archiveBytes.size(), 1u << 30, 1000};
        }
        // Without a signer the fixture's own key is used, which matches keys.publicKey.
        signatureText = UpdateArchiveSignature::Sign(statement, signer.value_or(keys.privateKey));
        return server.baseURL() + "/update.zip";
    }

    // Goes as far as an installation that is ready but not carried out. When signatureURL is left
    // out, the signature is fetched from beside the archive.
    UpdateInstaller::Preparation prepare(const std::string& url, const std::string& publicKey,
                                         const std::string& signatureURL = "")
    {
        return UpdateInstaller::Prepare(url, signatureURL, appName, publicKey, &progress, false);
    }

    // Looks for the message shown when unpacking begins. The messages pile up over several prepare
    // calls, so a test with a loop clears them before each one.
    bool unpackingStarted() const
    {
        return std::find(progress.messages.begin(), progress.messages.end(), "VLUpdateUnzip") !=
               progress.messages.end();
    }

    // Temporary folders the updater left behind.
    int leftovers() const
    {
        // Counts by name prefix in the fixture's own TMPDIR, so temporary folders of other
        // programs cannot disturb the result.
        int count = 0;
        for (const auto& entry : fs::directory_iterator(m_tmpDir.path()))
            count += entry.path().filename().string().starts_with("VLupdate-") ? 1 : 0;
        return count;
    }

    std::string installed(const std::string& relative) const { return readFile(bundle.path() + "/" + relative); }

    // The order of these members matters, since they are built from top to bottom: m_tmp needs the
    // path of m_tmpDir, and server needs the files of certificates.
    ScopedTempDir m_tmpDir;
    ScopedEnv m_tmp;
    ScopedTempDir m_build;
    TestBundle bundle;
    TestCertificates certificates;
    TestHttpServer server;
    std::string appName;
    std::string archiveBytes;
    std::optional<std::string> signatureText;
    // Atomic because the server's handlers change them while the test's own thread reads them.
    std::atomic<int> archiveFetches{0};
    std::atomic<bool> archiveMissing{false};
    std::string redirectTarget; // where /redirect/... sends the client
    std::atomic<int> signatureFetches{0};
    std::string versionAnswer;
    UpdateSignature::KeyPair keys;
    ProgressRecorder progress;
};

} // namespace

TEST_F(UpdateArchive, SignedArchiveIsInstalledAndTheLibraryKept)
{
    const fs::path app = buildNewVersion();
    // Signed with the release tool, as a distributor does.
    const std::string keyFile = m_build.path() + "/signer.key";
    const auto keygen = RunProgram({BuiltProgram("vellum-sign-update"), "keygen", keyFile});
    ASSERT_EQ(keygen.exitCode, 0) << keygen.err;
    // The tool prints the public key first: 32 bytes as hexadecimal digits make 64 characters.
    const std::string publicKey = keygen.out.substr(0, 64);
    // The private key file may be read and written by its owner and by nobody else.
    EXPECT_EQ(fs::status(keyFile).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // Signing the folder comes before publish, because the manifest and its signature have to be
    // inside the zipped archive.
    const auto signedRun = RunProgram({BuiltProgram("vellum-sign-update"), "sign", keyFile, app.string()});
    ASSERT_EQ(signedRun.exitCode, 0) << signedRun.err;
    EXPECT_EQ(RunProgram({BuiltProgram("vellum-sign-update"), "verify", publicKey, app.string()}).exitCode, 0);

    const std::string address = publish();
    const std::string archive = m_build.path() + "/update.zip";
    const auto archiveSigned = RunProgram({BuiltProgram("vellum-sign-update"), "sign-archive", keyFile, archive});
    ASSERT_EQ(archiveSigned.exitCode, 0) << archiveSigned.err;
    // publish has signed the archive with the fixture's key; the tool's signature takes its place,
    // so that archive and manifest are both signed by the key that prepare is given.
    signatureText = readFile(archive + ".sig");
    EXPECT_EQ(RunProgram({BuiltProgram("vellum-sign-update"), "verify-archive", publicKey, archive}).exitCode, 0);
    EXPECT_EQ(RunProgram({BuiltProgram("vellum-sign-update"), "verify-archive", keys.publicKey, archive}).exitCode, 1)
        << "another signer's key";

    const auto preparation = prepare(address, publicKey);
    ASSERT_TRUE(preparation.prepared) << preparation.refusal;
    EXPECT_EQ(progress.messages.front(), "VLUpdating") << "the key itself without a strings table";
    EXPECT_EQ(progress.positions.front(), 20);
    EXPECT_EQ(installed("bin/vellumDesktop"), "old program") << "nothing installed before Install";

    UpdateInstaller::Install(*preparation.prepared, bundle.path());
    EXPECT_EQ(installed("bin/vellumDesktop"), "new program");
    EXPECT_NE(fs::status(bundle.path() + "/bin/vellumDesktop").permissions() & fs::perms::owner_exec, fs::perms::none);
    // Read through the link, so the text also proves that the link leads to the installed library.
    EXPECT_EQ(installed("lib/libreader.so"), "library") << "links survive the trip";
    EXPECT_TRUE(fs::is_symlink(bundle.path() + "/lib/libreader.so"));
    EXPECT_EQ(installed("VellumResource/VellumPlugin.plugin/Contents/plugin.so"), "plug-in");
    EXPECT_EQ(installed("Vellum/contents/book.pdf"), "the user's book");
    // The old VellumResource goes as a whole, while the Vellum folder with the user's books is not
    // touched.
    EXPECT_FALSE(fs::exists(bundle.path() + "/VellumResource/old-only.txt")) << "a replaced part is replaced whole";
    EXPECT_FALSE(fs::exists(bundle.path() + "/.update-new"));
    EXPECT_FALSE(fs::exists(bundle.path() + "/.update-old"));
    EXPECT_EQ(leftovers(), 0);
}

// A rename that fails half-way (a full disk, a part held by another program) leaves the
// installed version as it was. The failure is made on the last part moved, so every part
// before it has been replaced and must be put back; whoever runs the test, root included.
TEST_F(UpdateArchive, FailedInstallationPutsTheInstalledVersionBack)
{
    const fs::path app = buildNewVersion();
    UpdateManifest::WriteSigned(app, keys.privateKey);
    const auto preparation = prepare(publish(), keys.publicKey);
    ASSERT_TRUE(preparation.prepared) << preparation.refusal;
    // Every part of the new version has an installed one to replace, in the order the
    // installer meets them.
    std::vector<std::string> parts;
    // The order of this listing decides which part counts as last, so it has to be the order in
    // which the installer goes through the same folder.
    for (const auto& entry : fs::directory_iterator(preparation.prepared->newApplication)) {
        const std::string name = entry.path().filename().string();
        if (name == UpdateManifest::kLibraryFolder)
            continue;
        parts.push_back(name);
        // Every part gets a file that only the old version has. Finding it again later proves that
        // the old folder came back and not merely one of the same name.
        bundle.writeFile(name + "/old-" + name + ".txt", "old " + name);
    }
    ASSERT_GE(parts.size(), 3u);
    const fs::path last = fs::path(bundle.path()) / parts.back();

    struct Case {
        const char* name;
        fs::path failingSource; // the rename from here fails
    };
    // Each part is replaced by two renames, the installed one moved aside and the new one moved
    // out of .update-new; the cases break the first or the second of them for the last part.
    const Case cases[] = {
        {"moving the last part aside", last},
        {"putting the last part in place", fs::path(bundle.path()) / ".update-new" / parts.back()},
    };
    for (const auto& c : cases) {
        std::vector<fs::path> moved;
        // Takes the place of the real rename. It reports failure through the error code, as the
        // fs::rename overload without exceptions does, and notes the moves that were let through.
        const auto rename = [&](const fs::path& from, const fs::path& to, std::error_code& error) {
            if (from == c.failingSource) {
                error = std::make_error_code(std::errc::no_space_on_device);
                return;
            }
            moved.push_back(from);
            fs::rename(from, to, error);
        };
        try {
            // Both cases install from the same preparation, so a failed attempt must leave the
            // unpacked new version complete for the next one.
            UpdateInstaller::Install(*preparation.prepared, bundle.path(), rename);
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const QNException& e) {
            EXPECT_NE(e.reason().find("Cannot install"), std::string::npos) << c.name << ": " << e.reason();
        }
        // Two moves for each part before the last: with 4 parts that makes at least 2 * 3 = 6.
        // Fewer would mean that the failure came too early to test the way back.
        EXPECT_GE(moved.size(), 2 * (parts.size() - 1)) << c.name << ": the parts before the last were replaced";
        for (const auto& name : parts)
            EXPECT_EQ(installed(name + "/old-" + name + ".txt"), "old " + name) << c.name << ": " << name;
        EXPECT_EQ(installed("bin/vellumDesktop"), "old program") << c.name;
        EXPECT_EQ(installed("VellumResource/old-only.txt"), "old resource") << c.name;
        EXPECT_EQ(installed("Vellum/contents/book.pdf"), "the user's book") << c.name;
        // Neither working folder may remain once the old version has been restored.
        EXPECT_FALSE(fs::exists(bundle.path() + "/.update-new")) << c.name;
        EXPECT_FALSE(fs::exists(bundle.path() + "/.update-old")) << c.name;
    }
    // Removes the unpacked files, since no installation succeeded that could have used them up.
    UpdateInstaller::Discard(*preparation.prepared);
}

TEST_F(UpdateArchive, UnverifiableArchivesAreNeverInstalled)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path& app)> tamper; // after signing
        const char* reason;
        // Further paths for zip, relative to the build folder; "../escaped" thus becomes an entry
        // whose name climbs out.
        std::vector<std::string> extraZipEntries = {};
    };
    const std::string otherKey = UpdateSignature::GenerateKeyPair().privateKey;
    const Case cases[] = {
        {"unsigned", [](const fs::path& app) { fs::remove(app / UpdateManifest::kSignaturePath); }, "not signed"},
        {"no manifest",
         [](const fs::path& app) {
             // Both files go, because with the manifest gone its signature has nothing to cover.
             fs::remove(app / UpdateManifest::kManifestPath);
             fs::remove(app / UpdateManifest::kSignaturePath);
         },
         "no manifest"},
        {"signed with another key", [&](const fs::path& app) { UpdateManifest::WriteSigned(app, otherKey); },
         "signature"},
        {"changed file", [](const fs::path& app) { writeText(app / "bin/vellumDesktop", "evil program"); },
         "changed file bin/vellumDesktop"},
        {"extra file", [](const fs::path& app) { writeText(app / "bin/helper", "evil"); }, "extra file bin/helper"},
        {"missing file", [](const fs::path& app) { fs::remove(app / "Resources/Info.plist"); },
         "missing file Resources/Info.plist"},
        {"changed link",
         [](const fs::path& app) {
             fs::remove(app / "lib/libreader.so");
             // The new target exists and lies inside the application folder, so the link is
             // harmless as such; only the comparison with the manifest can catch it.
             fs::create_symlink("../bin/vellumDesktop", app / "lib/libreader.so");
         },
         "changed link lib/libreader.so"},
        {"link escaping the folder",
         [](const fs::path& app) { fs::create_symlink("../../../../etc/passwd", app / "Resources/passwd"); },
         "leaves the application folder"},
        {"absolute link", [](const fs::path& app) { fs::create_symlink("/etc", app / "Resources/etc"); },
         "leaves the application folder"},
        {"a library folder of its own", [](const fs::path& app) { writeText(app / "Vellum/contents/x.pdf", "x"); },
         "extra folder Vellum"},
        {"manifest naming a path outside",
         [&](const fs::path& app) {
             // The added line is well formed but for its path. It starts with "zz" so that it
             // sorts after the real entries, and the refusal cannot be for the order of the lines.
             const std::string text = UpdateManifest::FromFolder(app, true).Serialize() + "F\t" + std::string(64, 'a') +
                                      "\tzz/../../outside\n";
             writeText(app / UpdateManifest::kManifestPath, text);
             // Signed again with the right key, so the signature holds and the path itself has to
             // be refused.
             writeText(app / UpdateManifest::kSignaturePath, UpdateSignature::Sign(keys.privateKey, text));
         },
         "unsafe path"},
        {"archive entry outside the folder",
         [&](const fs::path&) { writeText(m_build.path() + "/../escaped", "x"); },
         "unsafe path",
         {"../escaped"}},
    };
    for (const auto& c : cases) {
        const fs::path app = buildNewVersion();
        UpdateManifest::WriteSigned(app, keys.privateKey);
        // Tampering comes after the manifest is signed and before the archive is zipped and
        // signed. The archive's own signature is therefore valid for the spoiled contents, and
        // what stops the update is a check made on unpacking or against the manifest.
        c.tamper(app);
        const auto preparation = prepare(publish(c.extraZipEntries), keys.publicKey);
        EXPECT_FALSE(preparation.prepared) << c.name;
        // The reason is compared as well, because a refusal for some other cause would hide that
        // the intended check is not working.
        EXPECT_NE(preparation.refusal.find(c.reason), std::string::npos) << c.name << ": " << preparation.refusal;
        EXPECT_EQ(installed("bin/vellumDesktop"), "old program") << c.name;
        EXPECT_EQ(leftovers(), 0) << c.name << ": unpacked files are removed";
        // The next round needs a fresh folder and a fresh archive: an old link would stop
        // buildNewVersion, and an old zip would keep its entries.
        fs::remove_all(app);
        fs::remove(m_build.path() + "/update.zip");
        fs::remove(m_build.path() + "/../escaped");
    }
}

// The archive's own signature is checked before a single entry is unpacked: an archive that is
// not the signed one is never opened, and a wrong signature file stops even the download.
TEST_F(UpdateArchive, ArchiveSignatureIsCheckedBeforeAnythingIsUnpacked)
{
    struct Case {
        const char* name;
        std::function<void()> tamper; // after publishing
        const char* reason;
        // Tells whether the archive may have been requested: a bad signature file must end the
        // matter before the download, while changed archive bytes can only be noticed after it has
        // begun.
        bool archiveFetched;
    };
    const std::string otherKey = UpdateSignature::GenerateKeyPair().privateKey;
    // The spoiled archives differ in what gives them away. Flipping one bit keeps the length, so
    // only the digest tells; one byte less or two more show in the size. Putting "size 1" for
    // "size " turns a size of 5000 into 15000, a readable statement that no longer fits its
    // signature.
    const Case cases[] = {
        {"no signature file", [&] { signatureText.reset(); }, "not signed", false},
        {"signed with another key",
         [&] {
             signatureText = UpdateArchiveSignature::Sign(
                 UpdateArchiveSignature::Describe(m_build.path() + "/update.zip"), otherKey);
         },
         "not the update signer's", false},
        {"not a signature file", [&] { signatureText = "PK\x03\x04"; }, "not an update archive's signature", false},
        {"signature line changed", [&] { signatureText->replace(signatureText->find("size "), 5, "size 1"); },
         "not the update signer's", false},
        {"archive changed after signing",
         [&] { archiveBytes[archiveBytes.size() / 2] = static_cast<char>(archiveBytes[archiveBytes.size() / 2] ^ 1); },
         "digest is not the signed one", true},
        {"archive cut short", [&] { archiveBytes.resize(archiveBytes.size() - 1); }, "size is not the signed one",
         true},
        {"archive longer than signed", [&] { archiveBytes += "PK"; }, "larger than its signature allows", true},
    };
    for (const auto& c : cases) {
        const fs::path app = buildNewVersion();
        UpdateManifest::WriteSigned(app, keys.privateKey);
        const std::string address = publish();
        // Runs after publish, so it changes what the server hands out and not what was signed.
        c.tamper();
        progress.messages.clear();
        // Counters and messages are reset so that the checks below see this case alone.
        archiveFetches = 0;
        const auto preparation = prepare(address, keys.publicKey);
        EXPECT_FALSE(preparation.prepared) << c.name;
        EXPECT_NE(preparation.refusal.find(c.reason), std::string::npos) << c.name << ": " << preparation.refusal;
        EXPECT_FALSE(unpackingStarted()) << c.name;
        EXPECT_EQ(archiveFetches > 0, c.archiveFetched) << c.name;
        EXPECT_EQ(installed("bin/vellumDesktop"), "old program") << c.name;
        EXPECT_EQ(leftovers(), 0) << c.name << ": the download is removed";
        fs::remove_all(app);
        fs::remove(m_build.path() + "/update.zip");
    }
}

// Updates travel only over https: a plain address is refused before anything is fetched.
TEST_F(UpdateArchive, PlainHttpAddressesAreRefused)
{
    const fs::path app = buildNewVersion();
    UpdateManifest::WriteSigned(app, keys.privateKey);
    const std::string secure = publish();
    TestHttpServer plain;
    std::atomic<int> plainFetches{0};
    // The plain server offers the very same valid archive and signature. If anything were fetched
    // from it, the update would pass every signature check, so only the rule about the address can
    // refuse it.
    plain.server().Get(R"(/update\.zip(\.sig)?)", [&](const httplib::Request& request, httplib::Response& response) {
        ++plainFetches;
        response.set_content(request.path.ends_with(".sig") ? *signatureText : archiveBytes, "application/zip");
    });
    plain.start();
    struct Case {
        const char* name;
        std::string download;
        std::string signature;
    };
    const Case cases[] = {
        {"archive over http", plain.baseURL() + "/update.zip", ""},
        {"scheme in capitals", "HTTP" + plain.baseURL().substr(4) + "/update.zip", ""},
        {"signature over http", secure, plain.baseURL() + "/update.zip.sig"},
        {"no scheme at all", "//127.0.0.1:" + std::to_string(plain.port()) + "/update.zip", ""},
    };
    for (const auto& c : cases) {
        const auto preparation = prepare(c.download, keys.publicKey, c.signature);
        EXPECT_FALSE(preparation.prepared) << c.name;
        EXPECT_NE(preparation.refusal.find("https"), std::string::npos) << c.name << ": " << preparation.refusal;
    }
    EXPECT_EQ(plainFetches, 0);

    // Nor may a redirect leave https: the signature file's, then the archive's.
    const std::pair<std::string, std::string> redirects[] = {
        {secure, server.baseURL() + "/redirect/update.zip.sig"},
        {server.baseURL() + "/redirect/update.zip", secure + ".sig"},
    };
    for (const auto& [download, signature] : redirects) {
        // Picks the file that the redirect leads to. In the first pair the signature is redirected
        // and does not start with the secure address, so ".sig" is added; in the second it is the
        // archive that is redirected, and the name stays as it is.
        redirectTarget = plain.baseURL() + "/update.zip" + (signature.starts_with(secure) ? "" : ".sig");
        try {
            const auto preparation = prepare(download, keys.publicKey, signature);
            EXPECT_FALSE(preparation.prepared) << download;
            EXPECT_NE(preparation.refusal.find("https"), std::string::npos) << preparation.refusal;
        } catch (const QNException& e) {
            // Refused by the exchange itself, which is as good.
            EXPECT_EQ(e.name(), "QNURLConnectException") << e.reason();
        }
    }
    // In the first pair the refused signature ends the update before the archive, and in the
    // second the redirect stands in the archive's place, so /update.zip itself was never
    // requested.
    EXPECT_EQ(archiveFetches, 0);
    EXPECT_EQ(leftovers(), 0);
    // The counterpart to the refusals: archive, key and signature were good all along, and the
    // address made the difference.
    EXPECT_TRUE(prepare(secure, keys.publicKey).prepared) << "the same update over https";
}

// Modes come from the updater, not the archive: a program zipped 0777 (Info-ZIP keeps it, and
// unzip restored it) is installed 0755, a 0666 file 0644, a 0777 folder 0755.
TEST_F(UpdateArchive, InstalledModesAreNormalised)
{
    const fs::path app = buildNewVersion();
    fs::permissions(app / "bin/vellumDesktop", fs::perms::all);
    // Together these bits are 0666, readable and writable by everyone.
    fs::permissions(app / "Resources/Info.plist", fs::perms::owner_read | fs::perms::owner_write |
                                                      fs::perms::group_read | fs::perms::group_write |
                                                      fs::perms::others_read | fs::perms::others_write);
    fs::permissions(app / "VellumResource", fs::perms::all);
    UpdateManifest::WriteSigned(app, keys.privateKey);
    const auto preparation = prepare(publish(), keys.publicKey);
    ASSERT_TRUE(preparation.prepared) << preparation.refusal;
    UpdateInstaller::Install(*preparation.prepared, bundle.path());

    // symlink_status looks at the entry itself without following a link, and the mask keeps the
    // special bits, so a leftover set-user-ID bit would break the comparison.
    auto mode = [&](const std::string& relative) {
        return fs::symlink_status(bundle.path() + "/" + relative).permissions() & fs::perms::mask;
    };
    const auto program = static_cast<fs::perms>(0755);
    const auto file = static_cast<fs::perms>(0644);
    EXPECT_EQ(mode("bin/vellumDesktop"), program);
    EXPECT_EQ(mode("bin"), program);
    EXPECT_EQ(mode("Resources/Info.plist"), file);
    EXPECT_EQ(mode("VellumResource"), program);
    // The plug-in's library was written without an execute bit, so it counts as an ordinary file
    // in spite of its kind.
    EXPECT_EQ(mode("VellumResource/VellumPlugin.plugin/Contents/plugin.so"), file);
    EXPECT_EQ(mode("lib/libreader.so.1"), file);
    EXPECT_TRUE(fs::is_symlink(bundle.path() + "/lib/libreader.so"));
}

// A signed archive may unpack only as far as its signature says: a large member (a zip bomb
// whose signature claims a small update) is refused within the budget.
TEST_F(UpdateArchive, UnpackingBeyondTheSignedSizeIsRefused)
{
    const fs::path app = buildNewVersion();
    {
        // Creates the file empty and closes it at the end of the block; resize_file needs an
        // existing file.
        std::ofstream big(app / "Resources/big.bin", std::ios::binary);
    }
    fs::resize_file(app / "Resources/big.bin", 16u * 1024 * 1024); // zeros, packed to a few kilobytes
    UpdateManifest::WriteSigned(app, keys.privateKey);
    const std::string address = publish();
    auto statement = UpdateArchiveSignature::Describe(m_build.path() + "/update.zip");
    EXPECT_GT(statement.unpackedBytes, 16u * 1024 * 1024);
    // The statement now claims 1 MB for more than 16 MB of contents. Digest and size of the
    // archive remain true and the key is the right one, so the signature is accepted and only the
    // limit on unpacking can refuse it.
    statement.unpackedBytes = 1024 * 1024;
    signatureText = UpdateArchiveSignature::Sign(statement, keys.privateKey);
    const auto refused = prepare(address, keys.publicKey);
    EXPECT_FALSE(refused.prepared);
    // The number is the signed 1024 * 1024 = 1048576, so the limit is taken from the statement and
    // is not a fixed one of the program.
    EXPECT_NE(refused.refusal.find("unpacks to more than 1048576 bytes"), std::string::npos) << refused.refusal;
    EXPECT_EQ(leftovers(), 0);

    // So may the number of entries.
    statement = UpdateArchiveSignature::Describe(m_build.path() + "/update.zip");
    // Describing the archive afresh has brought back the true number of bytes, so the entry limit
    // is the only one that can be broken here.
    statement.entries = 3;
    signatureText = UpdateArchiveSignature::Sign(statement, keys.privateKey);
    const auto tooMany = prepare(address, keys.publicKey);
    EXPECT_FALSE(tooMany.prepared);
    EXPECT_NE(tooMany.refusal.find("more than 3 entries"), std::string::npos) << tooMany.refusal;
}

// Signature files made by the released signing tool, and the keys distributors hold, keep
// working: a fixed key, statement and signature (Ed25519 is deterministic) that any change of the
// text form or of the key and signature encoding breaks.
TEST(UpdateArchiveSignatureText, AFileOfTheReleasedFormVerifies)
{
    const std::string privateKey = "000819304d06603ce44daf5fc05ed62e689b1ee62bc7f7831c7e8cec6557a7c0";
    const std::string publicKey = "03a107bff3ce10be1d70dd18e74bc09967e4d6309ba50d5f1ddc8664125531b8";
    const std::string text = "vellum-update-archive 1\n"
                             "sha256 5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e\n"
                             "size 123456\n"
                             "unpacked 654321\n"
                             "entries 42\n"
                             "signature a96292f6b1b9f3ee161b484a4c8f46d0e4b59c6abec73a40709d6555af9c40b9a74b161c7e1df0"
                             "73d35a123eccecef43aea05cf0b14d25e9284dbb61aacc8100\n";
    UpdateArchiveSignature::Statement expected;
    // 32 times two digits give the 64 hexadecimal digits of a SHA-256 digest, the same as in the
    // text above.
    for (int i = 0; i < 32; ++i)
        expected.sha256 += "5e";
    expected.size = 123456;
    expected.unpackedBytes = 654321;
    expected.entries = 42;
    EXPECT_EQ(UpdateSignature::PublicKeyOf(privateKey), publicKey);
    // Reading and writing are checked separately: Verify must turn the text into this statement,
    // and Sign must turn the statement back into the same text, line order and line ends included.
    EXPECT_EQ(UpdateArchiveSignature::Verify(text, publicKey), expected);
    EXPECT_EQ(UpdateArchiveSignature::Sign(expected, privateKey), text);
}

TEST(UpdateSignatureAddress, IsTheArchiveAddressWithSigOnItsPath)
{
    // The suffix goes at the end of the path, before a query or fragment. Appended to the whole
    // address, it would become part of the value of X-Amz-Expires and the archive would be fetched
    // instead of its signature.
    const std::pair<const char*, const char*> cases[] = {
        {"https://example.com/VellumDesktop.zip", "https://example.com/VellumDesktop.zip.sig"},
        {"https://example.com/u.zip?X-Amz-Expires=60", "https://example.com/u.zip.sig?X-Amz-Expires=60"},
        {"https://example.com/u.zip#part", "https://example.com/u.zip.sig#part"},
    };
    for (const auto& [download, signature] : cases)
        EXPECT_EQ(UpdateInstaller::SignatureURLFor(download), signature) << download;
}

TEST_F(UpdateArchive, EmptyPublicKeyRefusesEveryUpdate)
{
    const fs::path app = buildNewVersion();
    // The update is signed and published as in a working case, so the refusal is due to the key
    // argument alone.
    UpdateManifest::WriteSigned(app, keys.privateKey);
    const auto preparation = prepare(publish(), "");
    EXPECT_FALSE(preparation.prepared);
    EXPECT_NE(preparation.refusal.find("no update public key"), std::string::npos) << preparation.refusal;
}

TEST_F(UpdateArchive, FailedDownloadRaisesAndLeavesNothing)
{
    const fs::path app = buildNewVersion();
    UpdateManifest::WriteSigned(app, keys.privateKey);
    const std::string address = publish();
    // The signature is still served, so the update passes that step and fails on the archive
    // itself.
    archiveMissing = true;
    try {
        prepare(address, keys.publicKey);
        FAIL() << "no exception";
    } catch (const QNException& e) {
        // A download that fails raises with the server's status as its code; it does not come back
        // as a refusal, which is for updates that arrived but did not pass a check.
        EXPECT_EQ(e.name(), "QNEXHttpException");
        EXPECT_EQ(e.code(), 404);
    }
    EXPECT_EQ(leftovers(), 0);
    EXPECT_EQ(installed("bin/vellumDesktop"), "old program");
}

// The whole road: a forced offer from the server, download, verification, installation, and the
// new version's restart helper starting the new program once the old process has ended.
TEST_F(UpdateArchive, ForcedUpdateIsInstalledAndRestarted)
{
    const fs::path app = buildNewVersion();
    const std::string marker = m_build.path() + "/restarted";
    // The new program is a script that writes its arguments to the marker, which shows both that
    // it was started and what it was given.
    writeText(app / "bin/vellumDesktop", "#!/bin/sh\necho \"$@\" > '" + marker + "'\n");
    fs::permissions(app / "bin/vellumDesktop", fs::perms::owner_all);
    // The real helper has to be part of the new version, because it is started from the installed
    // application.
    fs::copy_file(std::string(VELLUM_TEST_APP_DIR) + "/VellumResource/vellum-restart",
                  app / "VellumResource/vellum-restart");
    // Signed only now that the script and the helper are in place; a file changed or added later
    // would not match the manifest.
    UpdateManifest::WriteSigned(app, keys.privateKey);
    versionAnswer = "<GetVersion><Status>40000</Status><Version>0.90.10</Version><ForceUpdate>true</ForceUpdate>"
                    "<DownloadURL>" +
                    publish() + "</DownloadURL></GetVersion>";
    // SelfUpdate::Download is not handed a key, so the public key has to come from the bundle's
    // settings.
    bundle.writeCustom({{"UpdatePublicKey", keys.publicKey}});
    // Points the version check at the test server, whose answer was set above.
    VellumConfigFile().SetConfigInfo("production_host", "localhost:" + std::to_string(server.port()));

    const auto offer = UpdateChecker::UpdateCheck();
    ASSERT_TRUE(offer);
    EXPECT_TRUE(offer->forced);
    const auto preparation = SelfUpdate::Download(*offer, &progress, true);
    ASSERT_TRUE(preparation.prepared) << preparation.refusal;

    // Plays the old application, which runs for another half second while the update is installed.
    ChildProcess old({"/bin/sleep", "0.5"}, {});
    const pid_t helper = SelfUpdate::InstallAndRestart(*preparation.prepared, {"--updated"}, old.pid());
    int status = 0;
    ::waitpid(helper, &status, 0);
    // The old process is collected only after the helper has ended. Until then it stays a zombie,
    // which the helper must take as ended, or it would wait in vain.
    old.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readFile(marker), "--updated\n");
    EXPECT_EQ(installed("Vellum/contents/book.pdf"), "the user's book");
}

TEST(UpdateManifestText, MalformedManifestsAreRejected)
{
    const std::string header = "vellum-update-manifest 1\n";
    // Parse checks only the form of a digest, so any 64 hexadecimal digits will do here.
    const std::string digest(64, '0');
    // An entry line has a kind, a digest, link target or dash, and a path, separated by tabs. The
    // link target "../../x" for bin/p climbs from bin to the application folder and on out of it,
    // which makes it invalid, whereas one "../" would still be inside.
    const char* cases[] = {
        "",
        "vellum-update-manifest 2\n",
        "vellum-update-manifest 1", // no line break
        "F\t0\tbin/x\n", // short digest
        "F\tzz\tbin/x\n",
        "X\t-\tbin\n",
        "D\t-\t/etc\n",
        "D\t-\tbin//x\n",
        "D\t-\t..\n",
        "L\t/etc/passwd\tbin/p\n",
        "L\t../../x\tbin/p\n",
        "D\t-\tVellum\n",
        "D\t-\tb\nD\t-\ta\n", // out of order
        "D\t-\ta\nD\t-\ta\n", // twice
        "D\t-\ta\textra\n",
    };
    for (const char* body : cases) {
        // Texts about the header are used as they are; the others get a valid header in front, so
        // that the entry lines are the only thing left to reject.
        const std::string text = std::string(body).starts_with("vellum") || *body == '\0' ? body : header + body;
        EXPECT_THROW(UpdateManifest::Parse(text), QNException) << text;
    }
    // A valid manifest with one entry of each kind, its paths in ascending order: bin, bin/x,
    // lib/y. The link in lib leads to bin/x and so stays inside.
    const auto ok = UpdateManifest::Parse(header + "D\t-\tbin\nF\t" + digest + "\tbin/x\nL\t../bin/x\tlib/y\n");
    EXPECT_EQ(ok.entries().size(), 3u);
    // Writing the entries out and reading them again must lose nothing, since the signature is
    // made over the serialized text.
    EXPECT_EQ(UpdateManifest::Parse(ok.Serialize()).entries(), ok.entries());
}
