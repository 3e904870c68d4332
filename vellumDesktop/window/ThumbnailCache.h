#pragma once
#include <QIcon>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <utility>

// Composed thumbnails by content ID, the least recently used dropped first once their images
// pass a byte budget: scrolling through a large library keeps memory flat.
class ThumbnailCache final {
public:
    explicit ThumbnailCache(qint64 budgetBytes) : m_budget(budgetBytes) { }

    // The thumbnail (a null icon for a content without one), now the most recently used; nullptr
    // when it is not kept.
    const QIcon* find(std::int32_t id);
    // Keeps the icon; `bytes` is what it holds.
    void insert(std::int32_t id, QIcon icon, qint64 bytes);
    void clear();
    std::size_t size() const { return m_entries.size(); }
    qint64 bytes() const { return m_bytes; }

private:
    struct Entry {
        std::int32_t id;
        QIcon icon;
        qint64 bytes;
    };
    using Uses = std::list<Entry>; // most recently used first

    qint64 m_budget;
    qint64 m_bytes = 0;
    Uses m_uses;
    std::unordered_map<std::int32_t, Uses::iterator> m_entries;
};
