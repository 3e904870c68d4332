#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/QNXmlReader.h"
#include "protocol/SetContentErrorInfo.h"
#include "protocol/SetLabelErrorInfo.h"
#include "protocol/VLEntityContentsInfo.h"
#include "protocol/VLEntityLabel.h"
#include "protocol/VLEntitySales.h"

// Reads the records of an answer. Below a record node, a field is the last occurrence of its
// relative path; identifiers, codes and dates are taken raw, free texts decoded, numbers as
// their leading integer.
namespace VLRecordReader {

std::optional<std::string> raw(const QNXmlReader& reader, const xmlNode* node, const std::string& path);
std::optional<std::string> decoded(const QNXmlReader& reader, const xmlNode* node, const std::string& path);
std::optional<std::int64_t> number(const QNXmlReader& reader, const xmlNode* node, const std::string& path);

// "./SalesID" raw; Title, Type, SalesURL, IconURL decoded; DeleteFlag raw when asked.
VLEntitySales sales(const QNXmlReader& reader, const xmlNode* node, bool withDeleteFlag);
VLEntityLabel label(const QNXmlReader& reader, const xmlNode* node);
SetLabelErrorInfo labelError(const QNXmlReader& reader, const xmlNode* node);
SetContentErrorInfo contentError(const QNXmlReader& reader, const xmlNode* node);
// A "ContentsNew" record; with `update`, a "ContentsUpdate" record.
VLEntityContentsInfo contents(const QNXmlReader& reader, const xmlNode* node, bool update);

} // namespace VLRecordReader
