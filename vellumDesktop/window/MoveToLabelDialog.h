#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>

class QLineEdit;
class QListWidget;

// "Move to Label...": every label a content can be filed under (Unlabeled first), narrowed by a
// filter field as the user types, for label trees too large for a submenu. Keyboard only: typing
// filters, the arrows move through the labels left, Enter files, Escape cancels.
class MoveToLabelDialog final : public QDialog {
    Q_OBJECT
public:
    // `labelPaths` are the labels' paths below All contents ("Novels/SF").
    MoveToLabelDialog(const QStringList& labelPaths, QWidget* parent = nullptr);

    // The chosen label's path as shown (empty when none is chosen).
    QString chosenPath() const;
    QLineEdit* filterField() const { return m_filter; }
    QListWidget* labelList() const { return m_list; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyFilter(const QString& text);

    QLineEdit* m_filter;
    QListWidget* m_list;
};
