#pragma once
#include <QWidget>

class DocumentOutline;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

// The side panel beside the built-in display that lists the document's outline; clicking an
// entry (or Enter on it) asks for its page. A document without an outline says so. Main thread only.
class OutlinePanel final : public QWidget {
    Q_OBJECT
public:
    explicit OutlinePanel(QWidget* parent = nullptr);

    // Shows the outline's entries (already bounded by DocumentOutline) in a tree.
    void setOutline(const DocumentOutline& outline);
    void clear();

    QTreeWidget* tree() const { return m_tree; }
    QLabel* emptyNote() const { return m_emptyNote; }

signals:
    // The user chose an entry that goes to this page (counted from 0).
    void pageRequested(int page);

private:
    void handleItem(QTreeWidgetItem* item);

    QTreeWidget* m_tree;
    QLabel* m_emptyNote;
};
