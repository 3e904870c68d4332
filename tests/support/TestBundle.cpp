/*
 * Lays out an application folder in a temporary directory and points environment variables at it.
 * The constructor sets the variables and then writes Info.plist; the other methods add files to
 * the same folder. String tables are first written as .po text, which msgfmt then compiles.
 */
#include "tests/support/TestBundle.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

#include "common/PropertyListFile.h"
#include "common/QNUtilFile.h"
#include "common/VellumUtilFile.h"

// The order of the members matters: m_dir is declared first, so its path exists when the variables
// are set, and it is destroyed last, after they have been put back.
TestBundle::TestBundle()
    : m_bundle("VELLUM_BUNDLE", m_dir.path()),
      m_config("XDG_CONFIG_HOME", m_dir.path() + "/xdg"),
      m_home("HOME", m_dir.path() + "/home"),
      m_language("LANGUAGE", std::string("en"))
{
    QNUtil::createDirectory(m_dir.path() + "/Resources", {});
    QNUtil::createDirectory(m_dir.path() + "/home", {});
    PropertyListFile::writeStringDict(m_dir.path() + "/Resources/Info.plist",
                                      {{"CFBundleIdentifier", "com.vellum.test"}, {"CFBundleVersion", "0.90.0"}});
}

void TestBundle::addStrings(const std::map<std::string, std::string>& entries, const std::string& table,
                            const std::string& language) const
{
    auto escape = [](const std::string& text) {
        std::string out;
        for (char c : text) {
            // A quote or backslash gets a backslash before it, and a line break becomes the two
            // characters \n, so each string stays on one line of the .po file.
            if (c == '"' || c == '\\')
                out += '\\';
            if (c == '\n') {
                out += "\\n";
                continue;
            }
            out += c;
        }
        return out;
    };
    std::ostringstream po;
    // The entry with the empty msgid is the gettext header; its charset tells msgfmt how to read
    // the texts below.
    po << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    for (const auto& [key, text] : entries)
        po << "msgid \"" << escape(key) << "\"\nmsgstr \"" << escape(text) << "\"\n\n";
    const std::string folder = m_dir.path() + "/Resources/locale/" + language + "/LC_MESSAGES";
    // msgfmt does not create folders, so this one must exist before it runs.
    QNUtil::createDirectory(folder, {});
    const std::string poPath = m_dir.path() + "/" + table + "-" + language + ".po";
    writeFile(table + "-" + language + ".po", po.str());
    const int status = VellumUtil::LaunchApplication({"msgfmt", "-o", folder + "/" + table + ".mo", poPath});
    if (status != 0)
        throw std::runtime_error("msgfmt failed");
}

void TestBundle::writeCustom(const std::map<std::string, std::string>& values) const
{
    PropertyListFile::writeStringDict(m_dir.path() + "/Resources/custom.plist", values);
}

void TestBundle::writeFile(const std::string& relativePath, const std::string& bytes) const
{
    const std::string path = m_dir.path() + "/" + relativePath;
    QNUtil::createDirectory(QNUtil::deletingLastPathComponent(path), {});
    // The temporary stream closes at the end of this statement, so the file is complete when
    // addStrings() hands it to msgfmt.
    std::ofstream(path, std::ios::binary) << bytes;
}
