#include "ContentsSearchIndex.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// Case and accents removed, compatibility forms (full-width letters) made plain.
std::string fold(std::string_view text)
{
    const QString decomposed = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
                                   .normalized(QString::NormalizationForm_KD)
                                   .toCaseFolded();
    QString plain;
    plain.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const auto category = c.category();
        if (category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining &&
            category != QChar::Mark_Enclosing)
            plain.append(c);
    }
    return plain.toStdString();
}

} // namespace

ContentsSearchIndex::ContentsSearchIndex(const ContentsSnapshot& snapshot)
{
    m_offsets.reserve(snapshot.size() * (kFields + 1));
    for (const CatalogRecord& record : snapshot.records) {
        for (const ContentsText text : {record.title, record.author, record.distributor, record.keywords}) {
            m_offsets.push_back(static_cast<std::uint32_t>(m_text.size()));
            m_text += fold(snapshot.view(text));
            // Fields are kept apart, so that no word matches across two of them.
            m_text += '\n';
        }
        m_offsets.push_back(static_cast<std::uint32_t>(m_text.size()));
    }
}

std::string_view ContentsSearchIndex::view(int position, int field) const
{
    const std::size_t at = static_cast<std::size_t>(position) * (kFields + 1) + static_cast<std::size_t>(field);
    return std::string_view(m_text).substr(m_offsets[at], m_offsets[at + 1] - m_offsets[at] - 1);
}

std::string_view ContentsSearchIndex::key(int position) const
{
    const std::size_t at = static_cast<std::size_t>(position) * (kFields + 1);
    return std::string_view(m_text).substr(m_offsets[at], m_offsets[at + kFields] - m_offsets[at]);
}

std::vector<std::string> ContentsSearchIndex::queryWords(const QString& text)
{
    std::vector<std::string> words;
    for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        words.push_back(fold(word.toStdString()));
    std::erase_if(words, [](const std::string& word) { return word.empty(); });
    return words;
}

bool ContentsSearchIndex::matches(int position, const std::vector<std::string>& words) const
{
    const std::string_view text = key(position);
    return std::all_of(words.begin(), words.end(),
                       [text](const std::string& word) { return text.find(word) != std::string_view::npos; });
}

std::vector<int> ContentsSearchIndex::filter(const std::vector<int>& positions, const std::vector<std::string>& words) const
{
    if (words.empty())
        return positions;
    std::vector<int> kept;
    for (int position : positions) {
        if (matches(position, words))
            kept.push_back(position);
    }
    return kept;
}
