/*
 * Pairs a cancel flag with a handler under one mutex, so a request reaches the handler whichever
 * comes first.
 */
#include "app/CancelRequest.h"

void CancelRequest::request()
{
    std::lock_guard lock(m_mutex);
    if (m_flag.exchange(true))
        return;
    if (m_handler)
        m_handler();
}

void CancelRequest::setHandler(std::function<void()> handler)
{
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
    if (m_handler && m_flag.load())
        m_handler();
}
