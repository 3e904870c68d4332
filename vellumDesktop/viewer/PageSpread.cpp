/*
 * Each query first reduces a page to the start of its spread with firstOf(), then steps one or two
 * pages from there.
 */
#include "viewer/PageSpread.h"

int PageSpread::firstOf(int page) const
{
    if (mode == Mode::Single || page <= 0)
        return page;
    return page % 2 == 1 ? page : page - 1; // 1-2, 3-4, ...: the cover stands alone
}

QList<int> PageSpread::shownPages(int page, int count) const
{
    if (page < 0 || page >= count)
        return {};
    const int first = firstOf(page);
    // The cover and a last page without a partner stand alone: of 4 pages, page 3 has first 3, and
    // 3 + 1 reaches the count.
    if (mode == Mode::Single || first == 0 || first + 1 >= count)
        return {first};
    return rightToLeft ? QList<int>{first + 1, first} : QList<int>{first, first + 1};
}

int PageSpread::next(int page, int count) const
{
    const int first = firstOf(page);
    const int after = mode == Mode::Single || first == 0 ? first + 1 : first + 2;
    return page >= 0 && after < count ? after : -1;
}

int PageSpread::previous(int page) const
{
    const int first = firstOf(page);
    if (first <= 0)
        return -1;
    return mode == Mode::Single || first == 1 ? first - 1 : first - 2;
}
