#pragma once
#include <QIcon>
#include <QObject>
#include <QSize>
#include <QString>
#include <functional>

class QWidget;
class QWidgetAction;

// One toolbar item: an identifier, an image or a view, label, palette label, tooltip and the
// action it sends. The item owns its QAction (and through it the view). Main thread only.
class ToolbarItem final : public QObject {
    Q_OBJECT
public:
    explicit ToolbarItem(QString identifier, QObject* parent = nullptr);
    ~ToolbarItem() override;
    ToolbarItem(const ToolbarItem&) = delete;
    ToolbarItem& operator=(const ToolbarItem&) = delete;

    const QString& itemIdentifier() const { return m_identifier; }

    QString label() const;
    void setLabel(const QString& label);
    const QString& paletteLabel() const { return m_paletteLabel; }
    void setPaletteLabel(const QString& label) { m_paletteLabel = label; }
    QString toolTip() const;
    void setToolTip(const QString& toolTip);
    QIcon image() const;
    void setImage(const QIcon& image);
    // The image file at the path; false (and the image unchanged) when it yields no image.
    bool setImageFromFile(const QString& path);
    const QString& imagePath() const { return m_imagePath; }

    // A view shown instead of the image; the item takes it over.
    QWidget* view() const;
    void setView(QWidget* view);
    QSize minSize() const { return m_minSize; }
    QSize maxSize() const { return m_maxSize; }
    void setMinSize(QSize size) { m_minSize = size; }
    void setMaxSize(QSize size) { m_maxSize = size; }

    // What pressing the item does; the sender is the item.
    void setAction(std::function<void(ToolbarItem*)> action) { m_action = std::move(action); }
    // Presses the item as a click would.
    void trigger();

    QWidgetAction* action() const { return m_qaction; }

private:
    QString m_identifier;
    QString m_paletteLabel;
    QString m_imagePath;
    QSize m_minSize;
    QSize m_maxSize;
    std::function<void(ToolbarItem*)> m_action;
    QWidgetAction* m_qaction = nullptr;
};
