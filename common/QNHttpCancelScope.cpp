/*
 * Links the calling thread's live scopes into a stack: construction pushes, destruction pops, and
 * cancelled walks it outwards. Scopes must therefore end in reverse order of their creation.
 */
#include "common/QNHttpCancelScope.h"

namespace {
thread_local const QNHttpCancelScope* t_innermost = nullptr;
}

QNHttpCancelScope::QNHttpCancelScope(const std::atomic<bool>& flag) : m_flag(flag), m_outer(t_innermost)
{
    t_innermost = this;
}

QNHttpCancelScope::~QNHttpCancelScope()
{
    t_innermost = m_outer;
}

bool QNHttpCancelScope::cancelled()
{
    for (const QNHttpCancelScope* scope = t_innermost; scope; scope = scope->m_outer)
        if (scope->m_flag.load())
            return true;
    return false;
}
