/*
 * Turns the text of a contents list answer into a filled object. The envelope is parsed first,
 * then each kind of record is read by its own path. When parseEnvelope gives no reader, the object
 * is returned with its lists absent and its offset 0, so the caller gets an object either way.
 */
#include "protocol/VLDTOGetContents.h"

#include "protocol/VLFormEncoding.h"
#include "protocol/VLRecordReader.h"

std::shared_ptr<VLDTOGetContents> VLDTOGetContents::initWithResultString(const std::string& text)
{
    auto dto = std::make_shared<VLDTOGetContents>();
    auto reader = dto->parseEnvelope(text);
    if (!reader)
        return dto;
    for (const xmlNode* node : reader->xpathNodes(dto->recordPath("ContentsNew"))) {
        // Created at the first record, so a list that exists holds at least one entry.
        if (!dto->m_ContentsNewList)
            dto->m_ContentsNewList.emplace();
        dto->m_ContentsNewList->push_back(VLRecordReader::contents(*reader, node, false));
    }
    for (const xmlNode* node : reader->xpathNodes(dto->recordPath("ContentsUpdate"))) {
        if (!dto->m_ContentsUpdateList)
            dto->m_ContentsUpdateList.emplace();
        dto->m_ContentsUpdateList->push_back(VLRecordReader::contents(*reader, node, true));
    }
    for (const xmlNode* node : reader->xpathNodes(dto->recordPath("Sales"))) {
        if (!dto->m_SalesList)
            dto->m_SalesList.emplace();
        dto->m_SalesList->push_back(VLRecordReader::sales(*reader, node, false));
    }
    // If the element repeats, the last value wins.
    for (const auto& value : reader->xpathValues(dto->recordPath("Offset")))
        dto->m_offset = VLFormEncoding::leadingInteger(value);
    for (const auto& value : reader->xpathValues(dto->recordPath("LastSyncDate")))
        dto->m_lastSyncDate = value;
    return dto;
}
