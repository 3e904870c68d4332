#pragma once
#include <string>

// Writes a copy of a PDF whose XMP metadata carries the contents-ID tag, as an incremental
// update: the original bytes stay as they are and a new metadata stream, a new catalog that
// points to it and a new cross-reference section are appended. Used by the reference store and
// by test fixtures. Safe from any thread for different files.
class PDFStamper final {
public:
    // Stamps `in` into `out` (which may be the same path; it is replaced only when the whole
    // copy is written). A file without ID gets a fresh one. Returns the tag written.
    // The update goes on top of any cross-reference form (classic, stream, hybrid): its /Prev
    // names the newest section, so every object of the original stays reachable; a catalog
    // kept in an object stream is written anew uncompressed. Raises QNPdfLib::Exception for a file the library cannot
    // read and QNException "QNInvalidParam" for an encrypted file, a /Size beyond 2^31 - 3 objects or a
    // contents ID that does not fit the tag.
    static std::string stamp(const std::string& in, const std::string& out, const std::string& contentsID);

    // The XMP packet holding the tag.
    static std::string xmpPacket(const std::string& tag);
};
