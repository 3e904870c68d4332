#pragma once
#include <QWidget>
#include <cstdint>
#include <optional>

class QLabel;

// The details pane beside the content views: the selected content's cover, title, author,
// distributor, pages, file size, download and last-opened dates, label and store sites, read
// from the library when the selection changes. Texts from the library are shown as plain text.
class ContentsDetailsPane final : public QWidget {
    Q_OBJECT
public:
    explicit ContentsDetailsPane(QWidget* parent = nullptr);

    // Shows the content with that row ID; nothing (or an unknown ID) empties the fields.
    void showContent(std::optional<std::int32_t> id);
    // The content shown, if any.
    std::optional<std::int32_t> shownContent() const { return m_shown; }
    // A field's text, by its name: "title", "author", "distributor", "pages", "size", "downloaded",
    // "lastopened", "label", "storesites".
    QString field(const QString& name) const;
    bool hasCover() const;

private:
    QLabel* addField(const QString& name);
    void clearFields();

    QLabel* m_cover;
    QLabel* m_empty;
    QWidget* m_fields;
    std::optional<std::int32_t> m_shown;
};
