#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// How a storage key travels. Keys are built from outside names (user IDs, contents IDs), so
// every byte outside A-Z a-z 0-9 "-" "." "_" "~" is percent-encoded (upper-case hexadecimal)
// in the request path, and the very same text is what the web-library server signs. A name
// therefore never adds a path segment, a query or a fragment, and any name can be stored.
// Stateless; safe from any thread.
class S3ObjectName final {
public:
    // One path segment: unreserved bytes as they are, every other byte as "%XX". A segment
    // that is "." or ".." is encoded whole ("%2E"), so no URL handling can fold it away.
    static std::string EncodeSegment(std::string_view name);
    // A key for the "x-amz-copy-source" header: as EncodeSegment, but "/" and the characters
    // ":@,;=$&" go as they are. Storage decodes the header either way; some S3-compatible
    // servers decode it only partly and would look for "%40" literally.
    static std::string EncodeCopySourceKey(std::string_view key);
    // The key an encoded object path names ("/db/a%40b" -> "db/a@b"); nullopt when the path is
    // not one IsEncodedPath accepts.
    static std::optional<std::string> KeyOf(std::string_view path);
    // Whether the path is "/" followed by encoded segments (unreserved bytes and "%XX" with
    // upper-case digits, no bare "." or ".."), naming a key of at most kMaxKeyBytes bytes.
    static bool IsEncodedPath(std::string_view path);
    // The first `count` characters of a UTF-8 name, counted as UTF-16 code units as the
    // storage layout has always counted them; bytes of a broken sequence count one each.
    static std::string Prefix(std::string_view name, std::size_t count);

    static constexpr std::size_t kMaxKeyBytes = 1024;
};
