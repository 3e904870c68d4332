/*
 * Turns property-list files into libplist dictionaries or plain string maps and back. Reads go
 * through readDictionary, which loads the bytes, and parseDictionary, which has PropertyListBudget
 * measure them before libplist sees them; the string maps are then filled through textOf. Missing,
 * damaged and foreign files come back as nullptr or an empty map, while bytes that the budget
 * check refuses raise an exception. Writes end in writeDictionary, which hands XML to AtomicFile.
 */
#include "common/PropertyListFile.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <plist/plist++.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/AtomicFile.h"
#include "common/PropertyListBudget.h"
#include "common/QNException.h"
#include "common/QNUtilFile.h"

std::optional<std::string> PropertyListFile::readAll(const std::string& path, std::size_t maxBytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // The sum is tested before appending, so the string never grows past maxBytes; a file of
        // exactly maxBytes passes. A read error drops what was read so far.
        if (n < 0 || bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

std::unique_ptr<PList::Dictionary> PropertyListFile::readDictionary(const std::string& path)
{
    // The size is checked before reading, so that a huge file is never read into memory.
    struct stat status { };
    // st_size is only trusted as a length for regular files. When stat fails nothing is raised
    // here, and readAll decides the outcome.
    if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<std::uint64_t>(status.st_size) > PropertyListBudget::kMaxBytes)
        overBudget(path, "larger than " + std::to_string(PropertyListBudget::kMaxBytes) + " bytes");
    const auto bytes = readAll(path, PropertyListBudget::kMaxBytes);
    if (!bytes)
        return nullptr;
    return parseDictionary(*bytes, path);
}

std::unique_ptr<PList::Dictionary> PropertyListFile::parseDictionary(std::string_view bytes, const std::string& path)
{
    if (bytes.empty())
        return nullptr;
    // Has to precede the libplist calls, which recurse into the data. It also limits the size to 1
    // MiB, so the casts to uint32_t below lose nothing.
    if (const auto over = PropertyListBudget::Exceeded(bytes))
        overBudget(path, *over);
    plist_t root = nullptr;
    if (plist_is_binary(bytes.data(), static_cast<uint32_t>(bytes.size())))
        plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    else
        plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root)
        return nullptr;
    // Until a wrapper holds it, root has to be freed by hand; the PList::Dictionary built below
    // takes it over and frees it when destroyed.
    if (plist_get_node_type(root) != PLIST_DICT) {
        plist_free(root);
        return nullptr;
    }
    return std::make_unique<PList::Dictionary>(root);
}

void PropertyListFile::overBudget(const std::string& path, const std::string& why)
{
    // Code 0 makes "VellumDesktopException0" the catalog key under which localizedDesc looks for a
    // translated text.
    throw QNException(QNExceptionName::kDesktop, 0,
                      "The file '" + path + "' is " + why +
                          ", more than any settings file of this application holds. It was not read and is left as "
                          "it is; move it aside to start afresh.",
                      {{"path", path}});
}

bool PropertyListFile::writeDictionary(const std::string& path, const PList::Dictionary& dictionary,
                                       std::optional<mode_t> mode)
{
    // The output is XML even for a list that was read in the binary form.
    return AtomicFile::Replace(path, dictionary.ToXml(), mode);
}

std::optional<std::string> PropertyListFile::textOf(const PList::Node* node)
{
    if (!node)
        return std::nullopt;
    switch (node->GetType()) {
    case PLIST_STRING: {
        // Not PList::String::GetValue: libplist asserts (and aborts) on a string holding a NUL byte.
        std::uint64_t length = 0;
        const char* text = plist_get_string_ptr(const_cast<PList::Node*>(node)->GetPlist(), &length);
        return text ? std::string(text, static_cast<std::size_t>(length)) : std::string();
    }
    case PLIST_UINT: {
        const auto* integer = static_cast<const PList::Integer*>(node);
        // Read as signed: a stored 18446744073709551615 comes out as "-1".
        return std::to_string(static_cast<std::int64_t>(integer->GetValue()));
    }
    default:
        return std::nullopt;
    }
}

QNStringDict PropertyListFile::readStringDict(const std::string& path)
{
    QNStringDict out;
    auto dict = readDictionary(path);
    if (!dict)
        return out;
    for (auto it = dict->Begin(); it != dict->End(); ++it)
        if (auto text = textOf(it->second))
            out[it->first] = *text;
    return out;
}

namespace {
PList::Dictionary toPlist(const QNStringDict& dict)
{
    PList::Dictionary out;
    // Each value becomes a string node, so an integer read through readStringDict and written back
    // from here changes its type.
    for (const auto& [key, value] : dict)
        out.Set(key, PList::String(value));
    return out;
}
} // namespace

bool PropertyListFile::writeStringDict(const std::string& path, const QNStringDict& dict)
{
    return writeDictionary(path, toPlist(dict));
}

PropertyListFile::DictOfDicts PropertyListFile::readDictOfDicts(const std::string& path)
{
    DictOfDicts out;
    auto dict = readDictionary(path);
    if (!dict)
        return out;
    for (auto it = dict->Begin(); it != dict->End(); ++it) {
        if (!it->second || it->second->GetType() != PLIST_DICT)
            continue;
        const auto* inner = static_cast<const PList::Dictionary*>(it->second);
        QNStringDict entry;
        for (auto field = inner->Begin(); field != inner->End(); ++field)
            if (auto text = textOf(field->second))
                entry[field->first] = *text;
        // A dictionary without any usable field still gets an entry, an empty one.
        out[it->first] = std::move(entry);
    }
    return out;
}

bool PropertyListFile::writeDictOfDicts(const std::string& path, const DictOfDicts& dict, std::optional<mode_t> mode)
{
    PList::Dictionary out;
    for (const auto& [key, entry] : dict)
        out.Set(key, toPlist(entry));
    return writeDictionary(path, out, mode);
}
