#pragma once
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A text of a CatalogRecord: where it lies in its snapshot's text.
struct ContentsText {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

// What the content views show of one content, read once per change of the library: its
// description, its content row's flags, its tag and whether it has sales information. Plain data:
// the texts live in the snapshot. Dates stay as stored (UTC, which also sorts them); the views
// convert the ones they draw.
struct CatalogRecord {
    std::int32_t id = 0;
    ContentsText title;
    ContentsText author;
    ContentsText distributor;
    ContentsText keywords;
    ContentsText downloadDate;
    ContentsText lastAccessDate;
    ContentsText fileName;
    ContentsText thumbFileName;
    ContentsText fileType;
    ContentsText tag; // the label ID of the content's first tag, when `tagged`
    std::int32_t recycle = 0;
    std::int32_t deleteFlag = 0;
    bool tagged = false;
    bool hasSales = false;
    // Whether the content's file is a plain file name present in the contents folder.
    bool fileExists = false;
};

// Every content of the library as read at one time, newest download first: the records and, in
// one buffer, all their texts. Never changed once read; a change of the library makes a new one.
class ContentsSnapshot final {
public:
    std::vector<CatalogRecord> records;

    std::size_t size() const { return records.size(); }
    const CatalogRecord& operator[](std::size_t i) const { return records[i]; }

    std::string_view view(ContentsText text) const { return std::string_view(m_text).substr(text.offset, text.size); }
    QString string(ContentsText text) const
    {
        const std::string_view bytes = view(text);
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    ContentsText append(std::string_view text)
    {
        const ContentsText added{static_cast<std::uint32_t>(m_text.size()), static_cast<std::uint32_t>(text.size())};
        m_text.append(text);
        return added;
    }
    void reserveText(std::size_t bytes) { m_text.reserve(bytes); }
    std::size_t textSize() const { return m_text.size(); }

private:
    std::string m_text;
};
