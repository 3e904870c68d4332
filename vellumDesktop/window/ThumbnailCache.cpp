/*
 * Keeps a list in order of use and a map from ID to list node, so lookup, promotion and dropping
 * the oldest need no scan.
 */
#include "window/ThumbnailCache.h"

const QIcon* ThumbnailCache::find(std::int32_t id)
{
    const auto found = m_entries.find(id);
    if (found == m_entries.end())
        return nullptr;
    // Splicing relinks the node without copying, so the iterator in the map stays valid.
    m_uses.splice(m_uses.begin(), m_uses, found->second);
    return &found->second->icon;
}

void ThumbnailCache::insert(std::int32_t id, QIcon icon, qint64 bytes)
{
    if (const auto found = m_entries.find(id); found != m_entries.end()) {
        // Subtracted first, or a replaced ID counts twice.
        m_bytes -= found->second->bytes;
        m_uses.erase(found->second);
        m_entries.erase(found);
    }
    m_uses.push_front({id, std::move(icon), bytes});
    m_entries[id] = m_uses.begin();
    m_bytes += bytes;
    // The newest always stays, even alone over the budget.
    while (m_bytes > m_budget && m_uses.size() > 1) {
        const Entry& oldest = m_uses.back();
        m_bytes -= oldest.bytes;
        m_entries.erase(oldest.id);
        m_uses.pop_back();
    }
}

void ThumbnailCache::clear()
{
    m_uses.clear();
    m_entries.clear();
    m_bytes = 0;
}
