#pragma once
#include <QLineEdit>

// The toolbar's search field: what is typed filters the shown contents at once; Escape clears
// it. Its placeholder, tooltip and accessible name come from the strings tables.
class ContentsSearchField final : public QLineEdit {
    Q_OBJECT
public:
    explicit ContentsSearchField(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
