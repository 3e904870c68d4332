/*
 * Checks how an exception becomes text for the user, from the compiled message catalogs up to the
 * alert. A TestBundle supplies the catalogs, the description is looked up there with the reason as
 * fallback, and a recording presenter captures what would be shown. The bundle and presenter have
 * to be in place before the call under test, because the exception receives neither as an object.
 * The last tests go below that, to the catalog parser on damaged bytes and the lookup's fallback
 * order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "common/AlertPresenter.h"
#include "common/QNBundle.h"
#include "common/QNException.h"
#include "common/QNUtilLocalization.h"
#include "tests/support/FileContents.h"
#include "tests/support/TestBundle.h"

namespace {

// Keeps each alert in order of arrival instead of showing it, so a test can check both the text
// and that nothing was shown.
class RecordingPresenter final : public AlertPresenter {
public:
    void showAlert(const std::optional<std::string>& title, const std::string& message) override
    {
        alerts.push_back({title, message});
    }
    std::vector<std::pair<std::optional<std::string>, std::string>> alerts;
};

// Installs the recorder as the process-wide current presenter and clears it on leaving, also when
// an ASSERT ends the test early, so later tests do not inherit it.
class PresenterScope final {
public:
    PresenterScope() : presenter(std::make_shared<RecordingPresenter>()) { AlertPresenter::setCurrent(presenter); }
    ~PresenterScope() { AlertPresenter::setCurrent(nullptr); }
    std::shared_ptr<RecordingPresenter> presenter;
};

} // namespace

TEST(LocalizedDescription, LayoutWithAndWithoutCatalogEntries)
{
    TestBundle bundle;
    // The key for a description is the exception's name followed directly by its code, as in
    // QNEXHttpException404. The second entry is an ordinary key, which is not used for
    // descriptions here.
    bundle.addStrings(
        {{"QNEXHttpException404", "The server does not know this address."}, {"VellumDesktop", "Vellum Desktop"}});
    struct Case {
        const char* name;
        QNException error;
        std::string expected;
    };
    const Case cases[] = {
        {"no entry: the reason", QNException("VellumDesktopException", 0, "X"),
         "X\n----------\nException: VellumDesktopException0\n"},
        {"entry replaces the reason", QNException("QNEXHttpException", 404, "HTTP 404 (not found) : https://h/x"),
         "The server does not know this address.\n----------\nException: QNEXHttpException404\n"},
        {"negative code", QNException("VellumDataBaseException", -1, "db"),
         "db\n----------\nException: VellumDataBaseException-1\n"},
        {"extra information in strings-file notation",
         QNException("VellumDataBaseException", 19, "constraint failed", {{"userinfo", "insert \"x\" failed"}}),
         "constraint failed\n----------\nException: VellumDataBaseException19\n\"userinfo\" = \"insert \\\"x\\\" "
         "failed\";\n"},
        {"percent signs kept", QNException("QNURLConnectException", 0, "timeout : https://h/a%20b%d"),
         "timeout : https://h/a%20b%d\n----------\nException: QNURLConnectException0\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.error.localizedDesc(), c.expected) << c.name;

    EXPECT_EQ(QNException("VellumDesktopException", 0, "X").localizedDesc(std::string("no.such.bundle")),
              "X\n----------\nException: VellumDesktopException0\n")
        << "an unknown bundle falls back to the reason";

    // This type carries no code, so the last line ends with the bare name and not with a 0.
    const FrameworkException plain("NSRangeException", "index 3 beyond bounds");
    EXPECT_EQ(plain.localizedDesc(), "index 3 beyond bounds\n----------\nException: NSRangeException\n");
}

TEST(LocalizedDescription, JapaneseCatalogChosenByLanguage)
{
    TestBundle bundle;
    bundle.addStrings({{"VellumDesktopException0", "error"}}, "default", "en");
    bundle.addStrings({{"VellumDesktopException0", "\xe3\x82\xa8\xe3\x83\xa9\xe3\x83\xbc"}}, "default", "ja");
    // The catalog is stored under ja, so the lookup has to get there from ja_JP. The en catalog
    // holds the same key, which shows that the first language in the list wins.
    ScopedEnv language("LANGUAGE", std::string("ja_JP:en"));
    // Three characters of three UTF-8 bytes each make the 9 bytes compared.
    EXPECT_EQ(QNException("VellumDesktopException", 0, "X").localizedDesc().substr(0, 9),
              "\xe3\x82\xa8\xe3\x83\xa9\xe3\x83\xbc");
}

TEST(AlertPanel, TitleMessageAndCancellation)
{
    TestBundle bundle;
    bundle.addStrings({{"VellumDesktop", "Vellum Desktop"}});
    PresenterScope scope;

    QNException("QNCancel", 0, "").alertPanel(std::nullopt, "VellumDesktop");
    EXPECT_TRUE(scope.presenter->alerts.empty()) << "a cancellation is never shown";

    // The percent sign would be mangled if the message were ever used as a format string.
    const QNException error("VellumDesktopException", 0, "100% done?");
    error.alertPanel(std::nullopt, "VellumDesktop");
    // ASSERT and not EXPECT, because the next lines index into the vector.
    ASSERT_EQ(scope.presenter->alerts.size(), 1u);
    EXPECT_EQ(scope.presenter->alerts[0].first, std::optional<std::string>("Vellum Desktop"));
    EXPECT_EQ(scope.presenter->alerts[0].second, error.localizedDesc());

    // The alert still appears without its title. The recorder is not cleared in between, so this
    // one is at index 1.
    error.alertPanel(std::string("no.such.bundle"), "VellumDesktop");
    ASSERT_EQ(scope.presenter->alerts.size(), 2u);
    EXPECT_EQ(scope.presenter->alerts[1].first, std::nullopt) << "unknown bundle: no title";
}

TEST(MessageCatalogParsing, MalformedBytesGiveAnEmptyCatalog)
{
    EXPECT_EQ(MessageCatalog::parse("").size(), 0u);
    // At 33 bytes the text is longer than a 28-byte header, so its length alone does not rule it
    // out.
    EXPECT_EQ(MessageCatalog::parse("not a catalog at all, long enough").size(), 0u);
    // A valid header whose tables point far outside the data.
    std::string header(28, '\0');
    // In the gettext layout these are the magic number, revision 0, 1000000 strings, the table of
    // originals at offset 28, which is already the end of the data, and the table of translations
    // at 0x7fffffff. The parser has to check both offsets and count before reading.
    const std::uint32_t words[] = {0x950412de, 0, 1000000, 28, 0x7fffffff, 0, 0};
    std::memcpy(header.data(), words, sizeof words);
    EXPECT_EQ(MessageCatalog::parse(header).size(), 0u);

    TestBundle bundle;
    bundle.addStrings({{"A", "a"}, {"B", "b"}});
    const std::string bytes = readFile(bundle.path() + "/Resources/locale/en/LC_MESSAGES/default.mo");
    EXPECT_EQ(MessageCatalog::parse(bytes).size(), 2u);
    // Cuts at each length short of the full one, through header, tables and strings. Only an upper
    // bound is checked, since a cut catalog may keep some entries or none; the main point is that
    // parsing returns at all.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_LE(MessageCatalog::parse(bytes.substr(0, cut)).size(), 2u) << "truncated at " << cut;
}

TEST(LocalizedStrings, EntryDefaultKeyOrNoBundle)
{
    TestBundle bundle;
    bundle.addStrings({{"AppName", "Vellum Desktop"}}, "Custom");
    EXPECT_EQ(QNUtil::getLocalizedString(std::nullopt, "AppName", std::nullopt, "Custom"),
              std::optional<std::string>("Vellum Desktop"));
    EXPECT_EQ(QNUtil::getLocalizedString(std::string("com.vellum.test"), "Missing", std::string("fallback"), "Custom"),
              std::optional<std::string>("fallback"));
    // With no default given, the key itself comes back.
    EXPECT_EQ(QNUtil::getLocalizedString(std::nullopt, "Missing", std::nullopt), std::optional<std::string>("Missing"));
    // An unknown bundle gives no value, not even the key, so callers can tell it from a missing
    // entry.
    EXPECT_EQ(QNUtil::getLocalizedString(std::string("no.such.bundle"), "AppName", std::nullopt), std::nullopt);
}
