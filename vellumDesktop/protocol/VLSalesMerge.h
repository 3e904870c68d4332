#pragma once
#include <cstdint>
#include <string>

#include "protocol/VLEntitySales.h"

class VellumDB_Sales;

// Merges one sales record into library_sales: the row of that sales ID is created when missing;
// title, type, address and icon address are taken from the record, and the icon's file name
// follows from the sales ID and the icon address (SalesIconFiles). The record's deletion flag is not applied. Returns the sales ID.
std::int32_t VLMergeSalesRecord(VellumDB_Sales& table, const VLEntitySales& record);
