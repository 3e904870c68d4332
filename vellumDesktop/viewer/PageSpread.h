#pragma once
#include <QList>

// How the built-in display lays its pages side by side: one page at a time, or two as a book
// prints them (the cover alone, then 2-3, 4-5, ...), left to right or, for books that are read
// from the right, right to left. Pages are counted from 0; a spread is named by its first page.
struct PageSpread {
    enum class Mode { Single, TwoPages };

    static PageSpread single() { return {}; }
    static PageSpread twoPages(bool rightToLeft = false) { return {Mode::TwoPages, rightToLeft}; }
    bool operator==(const PageSpread&) const = default;

    // The first page of the spread that holds `page`.
    int firstOf(int page) const;
    // The pages of the spread that holds `page` in a document of `count` pages, in the order
    // they stand from left to right; empty when the page is not in the document.
    QList<int> shownPages(int page, int count) const;
    // The first page of the spread after (before) the one that holds `page`; -1 when none.
    int next(int page, int count) const;
    int previous(int page) const;

    Mode mode = Mode::Single;
    bool rightToLeft = false;
};
