#include "window/ContentsArrangement.h"

#include <QTimer>
#include <chrono>
#include <sys/resource.h>
#include <unistd.h>
#include <exception>
#include <utility>

#include "window/ContentsSearchIndex.h"

namespace {

constexpr int kWorkerNiceness = 10;

} // namespace

ContentsArrangement::ContentsArrangement(QObject* parent) : QObject(parent), m_order(ContentsSortOrder::load())
{ }

ContentsArrangement::~ContentsArrangement()
{
    try {
        saveSortOrder();
    } catch (const std::exception&) {
        // The settings could not be written: the next start shows the order stored before.
    }
}

void ContentsArrangement::setSortOrder(const ContentsSortOrder& order)
{
    if (order == m_order)
        return;
    m_order = order;
    emit sortOrderChanged();
    // Stored once the views show the new order (writing the settings waits for the disk); clicks
    // in quick succession store the last one only.
    if (!m_savePending) {
        m_savePending = true;
        QTimer::singleShot(0, this, [this] { saveSortOrder(); });
    }
}

void ContentsArrangement::saveSortOrder()
{
    if (!m_savePending)
        return;
    m_savePending = false;
    m_order.save();
}

void ContentsArrangement::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    VellumLibrary::ContentsMatcher matcher(text.toStdString());
    // Spaces typed after a word change nothing shown.
    if (matcher.Words() == m_matcher.Words())
        return;
    m_matcher = std::move(matcher);
    emit searchTextChanged();
}

void ContentsArrangement::prepareIndex(const std::shared_ptr<const ContentsSnapshot>& snapshot)
{
    if (m_index.valid() && m_indexed == snapshot)
        return;
    std::erase_if(m_overtaken, [](const IndexFuture& worker) {
        return worker.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    m_indexed = snapshot;
    // The worker takes over what it can from the index of the snapshot before, once that is done;
    // it drops its hold on it when done, so indexes never chain up.
    m_index = std::async(std::launch::async, [snapshot, previous = m_index]() mutable {
                  // Behind the window's own thread: scrolling and painting never wait on this.
                  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kWorkerNiceness);
                  const IndexFuture before = std::exchange(previous, {});
                  const std::shared_ptr<const ContentsSearchIndex> old = before.valid() ? before.get() : nullptr;
                  return std::make_shared<const ContentsSearchIndex>(snapshot, old.get());
              }).share();
}

const ContentsSearchIndex& ContentsArrangement::indexFor(const std::shared_ptr<const ContentsSnapshot>& snapshot)
{
    prepareIndex(snapshot);
    if (m_index.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        // The worker yields to every other thread and may be far behind on a busy machine: what
        // is needed now is folded here at full speed. The worker is left to finish (dropping its
        // future would wait for it).
        std::promise<std::shared_ptr<const ContentsSearchIndex>> folded;
        folded.set_value(std::make_shared<const ContentsSearchIndex>(snapshot, m_ready.get()));
        m_overtaken.push_back(std::exchange(m_index, folded.get_future().share()));
    }
    m_ready = m_index.get();
    return *m_ready;
}

std::vector<int> ContentsArrangement::sorted(const std::shared_ptr<const ContentsSnapshot>& snapshot,
                                             std::vector<int> positions)
{
    prepareIndex(snapshot);
    // Dates sort as stored: only text fields need the folded texts.
    m_order.sort(*snapshot, m_order.comparesTexts() ? &indexFor(snapshot) : nullptr, positions);
    return positions;
}

std::vector<int> ContentsArrangement::filtered(const std::shared_ptr<const ContentsSnapshot>& snapshot,
                                               const std::vector<int>& positions)
{
    if (m_matcher.IsEmpty())
        return positions;
    return indexFor(snapshot).filter(positions, m_matcher);
}
