#pragma once
#include <functional>

class QAbstractItemView;
class QTableView;

// The keys of a content view beyond moving in it (which the view does itself): Enter opens the
// selection, Delete moves it to the trash box, Shift+Delete empties the trash box; in the list,
// Home and End go to the first and last content. A command left empty gives its key to no one here.
class ContentsViewKeys final {
public:
    struct Commands {
        std::function<void()> open;
        std::function<void()> moveToTrash;
        std::function<void()> emptyTrash;
    };
    // The keys work while the view (or a child of it) has the focus.
    static void install(QAbstractItemView* view, const Commands& commands);
    // Home and End go to the first and last row of a list of rows (a table moves along the row).
    static void installRowKeys(QTableView* table);
};
