#pragma once
#include <functional>

class QAbstractItemView;

// The keys of a content view beyond moving in it (which the view does itself): Enter opens the
// selection, Delete moves it to the trash box, Shift+Delete empties the trash box.
class ContentsViewKeys final {
public:
    struct Commands {
        std::function<void()> open;
        std::function<void()> moveToTrash;
        std::function<void()> emptyTrash;
    };
    // The keys work while the view (or a child of it) has the focus.
    static void install(QAbstractItemView* view, const Commands& commands);
};
