#include "sync/ContentsFileNames.h"

#include <filesystem>

#include "common/QNException.h"
#include "database/DatabaseStatement.h"
#include "database/VellumDBTransaction.h"

ContentsFileNames::ContentsFileNames(std::string contentsFolder, Generator generate)
    : m_folder(std::move(contentsFolder)), m_generate(std::move(generate))
{ }

void ContentsFileNames::ReadNamesOfRows(VellumDBTransaction& transaction)
{
    // A table that does not exist yet names nothing: its statement does not prepare.
    for (const char* sql : {"SELECT file_name AS name FROM library_contents",
                            "SELECT thumb_filename AS name FROM library_contents_info"}) {
        VellumDBDetail::DatabaseStatement names(transaction.connection()->handle(), sql);
        while (names.ok() && names.step()) {
            if (auto name = names.text("name"); name && !name->empty())
                m_taken.insert(std::move(*name));
        }
        if (names.ok() && names.failedOnDatabase())
            throw QNException(QNExceptionName::kDataBase, names.errorCode(),
                              "The names of the contents files could not be read");
    }
    // The folder is listed once rather than asked about every name: a large first merge draws
    // two names per content. A file created after the listing carries a name drawn against the
    // live rows as well, so the two can only meet by the same 1 in 2^32 chance as any pair.
    std::error_code error;
    for (std::filesystem::directory_iterator entry(m_folder, error), end; !error && entry != end;
         entry.increment(error))
        m_taken.insert(entry->path().filename().string());
    m_read = true;
}

std::string ContentsFileNames::Take(VellumDBTransaction& transaction)
{
    if (!m_read)
        ReadNamesOfRows(transaction);
    // Each try fails with a chance of (names taken) / 2^32: a few tries are plenty; a generator
    // that keeps repeating itself is a fault, not bad luck.
    constexpr int kTries = 64;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        std::string name = m_generate();
        if (!IsTaken(name)) {
            m_taken.insert(name);
            return name;
        }
    }
    throw QNException(QNExceptionName::kOSError, 0, "No free file name in " + m_folder);
}

bool ContentsFileNames::IsTaken(const std::string& name) const
{
    return m_taken.count(name) != 0;
}
