#pragma once
#include <optional>
#include <string>

#include "database/VellumDB.h"
#include "database/VellumDB_configtable.h"

// library_config of the configuration database: application state kept between runs, plain text.
class VellumDB_Config final : public VellumDB {
public:
    using VellumDB::VellumDB;

    // Raises "Failed to create library_config table."
    void CreateTable();
    // Raises "Failed to insert data to library_config table."
    void InsertData(const VellumDB_configtable& record);
    // Raises "Failed to update library_config table."
    void UpdateData(const VellumDB_configtable& record);
    std::optional<VellumDB_configtable> SelectDataFromName(const std::string& name);
};
