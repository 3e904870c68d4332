/*
 * Writes and checks the signed text that vouches for an update archive. Describe measures an
 * archive into a Statement, Sign renders it through statementText and appends the signature line,
 * and Verify parses the same layout back in a fixed order. The signature covers the exact bytes
 * before its own line, so writer and parser have to change together.
 */
#include "update/UpdateArchiveSignature.h"

#include <charconv>
#include <filesystem>

#include <cryptopp/files.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/sha.h>

#include "update/ArchiveUnpacker.h"
#include "common/QNException.h"
#include "update/UpdateSignature.h"

namespace {

constexpr std::string_view kHeader = "vellum-update-archive 1";
constexpr std::string_view kSignatureField = "signature ";

[[noreturn]] void refuse(const std::string& reason)
{
    throw QNException(QNExceptionName::kInvalidParam, 0, reason);
}

// The value of the line "<name> <value>" starting at `position`; moves past its line break.
std::string_view field(std::string_view text, std::size_t& position, std::string_view name)
{
    // A line counts only with its line break, so a text cut off in the middle of a value is
    // refused instead of being read as a shorter value.
    const std::size_t end = text.find('\n', position);
    if (end == std::string_view::npos)
        refuse("the update archive's signature file is incomplete");
    const std::string_view line = text.substr(position, end - position);
    position = end + 1;
    // The length test comes first so that line[name.size()] stays in range. "size 12" yields "12";
    // "size " passes with an empty value, which number() then refuses.
    if (line.size() <= name.size() || line.substr(0, name.size()) != name || line[name.size()] != ' ')
        refuse("the update archive's signature file has no " + std::string(name) + " line where expected");
    return line.substr(name.size() + 1);
}

std::uint64_t number(std::string_view text, std::string_view name)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test refuses trailing characters, as in "12x", and from_chars itself reports a sign,
    // a leading space or a value beyond 64 bits as an error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        refuse("malformed " + std::string(name) + " in the update archive's signature file");
    return value;
}

std::string statementText(const UpdateArchiveSignature::Statement& statement)
{
    return std::string(kHeader) + "\n" + "sha256 " + statement.sha256 + "\n" + "size " +
           std::to_string(statement.size) + "\n" + "unpacked " + std::to_string(statement.unpackedBytes) + "\n" +
           "entries " + std::to_string(statement.entries) + "\n";
}

} // namespace

UpdateArchiveSignature::Statement UpdateArchiveSignature::Describe(const std::string& archivePath)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(archivePath, error);
    if (error)
        refuse("cannot read " + archivePath + ": " + error.message());
    const auto totals = ArchiveUnpacker::Measure(archivePath);
    return {DigestOfFile(archivePath), size, totals.bytes, totals.entries};
}

std::string UpdateArchiveSignature::Sign(const Statement& statement, const std::string& privateKey)
{
    const std::string text = statementText(statement);
    return text + std::string(kSignatureField) + UpdateSignature::Sign(privateKey, text) + "\n";
}

UpdateArchiveSignature::Statement UpdateArchiveSignature::Verify(std::string_view text, const std::string& publicKey)
{
    if (text.size() > kMaxTextBytes)
        refuse("the update archive's signature file is too large");
    std::size_t position = 0;
    // substr shortens its length to what is there, so a text shorter than the header compares
    // unequal and is refused.
    if (text.substr(0, kHeader.size() + 1) != std::string(kHeader) + "\n")
        refuse("not an update archive's signature file");
    position = kHeader.size() + 1;
    Statement statement;
    statement.sha256 = std::string(field(text, position, "sha256"));
    statement.size = number(field(text, position, "size"), "size");
    statement.unpackedBytes = number(field(text, position, "unpacked"), "unpacked");
    statement.entries = number(field(text, position, "entries"), "entries");
    // Taken before the signature line is read, while position stands just past the entries line.
    // These are the received bytes, not a new rendering: "size 007" parses as 7 but is checked as
    // written.
    const std::string_view signedPart = text.substr(0, position);
    const std::string_view signature = field(text, position, "signature");
    // Text after the signature line would not be covered by the signature.
    if (position != text.size())
        refuse("the update archive's signature file goes on after its signature");
    if (statement.sha256.size() != 64 || statement.sha256.find_first_not_of("0123456789abcdef") != std::string::npos)
        refuse("malformed sha256 in the update archive's signature file");
    if (!UpdateSignature::Verify(publicKey, signedPart, signature))
        refuse("the update archive's signature is not the update signer's");
    return statement;
}

std::string UpdateArchiveSignature::DigestOfFile(const std::string& path)
{
    std::string digest;
    try {
        CryptoPP::SHA256 sha;
        // The true makes the source read the whole file in its constructor, so digest is complete
        // once it returns. The attached filters are owned and freed by the source, while sha is
        // used by reference and has to outlive it. The false selects lower-case digits, which
        // Verify insists on.
        CryptoPP::FileSource source(
            path.c_str(), true,
            new CryptoPP::HashFilter(sha, new CryptoPP::HexEncoder(new CryptoPP::StringSink(digest), false)));
    } catch (const CryptoPP::Exception& e) {
        refuse("cannot read " + path + ": " + e.what());
    }
    return digest;
}
