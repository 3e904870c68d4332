#pragma once
#include <cstdint>

#include "window/CatalogRecord.h"
#include "database/VellumDB.h"

// The content views' read of the library database: every described content with its row, first
// tag and sales mark in one query, newest download first; and SQLite's data version, which
// changes whenever another connection commits to the file.
class ContentsCatalogQuery final : public VellumDB {
public:
    using VellumDB::VellumDB;

    // Contents whose content row is missing (a registration that never finished) are left out.
    // Raises "VellumDataBaseException" when the database fails; a library without these tables
    // has no contents. The buffers are sized after the previous read, when given.
    ContentsSnapshot readNewestFirst(const ContentsSnapshot* previous = nullptr);
    // Reads the file through a memory map: another connection's commit empties this connection's
    // page cache, and every read of all the rows then copies the whole file again otherwise.
    void MapForReading();
    std::int64_t dataVersion();
};
