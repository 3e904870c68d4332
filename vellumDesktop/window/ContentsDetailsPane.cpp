/*
 * Shows the cover and the details of one content, or a placeholder text when there is none. The
 * constructor builds the labels once and gives each an object name; showContent finds them by that
 * name to set their text, and field reads them back the same way. showContent empties the pane
 * through clearFields first and reveals the fields only at its end, so a content that cannot be
 * found leaves the placeholder. The database is read anew for each content shown.
 */
#include "window/ContentsDetailsPane.h"

#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>
#include <sys/stat.h>

#include "library/ContentsReader.h"
#include "window/LabelManager.h"
#include "window/LabelNames.h"
#include "common/QNBundle.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDB_Contents.h"
#include "database/VellumDB_ContentsInfo.h"
#include "database/VellumDB_ContentsTag.h"
#include "database/VellumDB_Label.h"
#include "common/VellumUtilDate.h"

namespace {

// Side in pixels of the square the cover is scaled into. A thumbnail of 600 by 900 becomes 120 by
// 180.
constexpr int kCoverSide = 180;

QString localized(const char* key)
{
    return QString::fromStdString(QNBundle::mainBundle()->localizedString(key, std::nullopt));
}

QString text(const std::optional<std::string>& value)
{
    return QString::fromStdString(value.value_or(""));
}

// Stored times are in UTC. A missing or empty one gives an empty field and is not passed to the
// conversion.
QString localTime(const std::optional<std::string>& utc)
{
    return !utc || utc->empty() ? QString() : QString::fromStdString(VellumUtil::ConvertFromUTCToLocalStr(*utc));
}

// The file's size as stored, else as found in the contents folder.
std::int64_t fileSize(const VellumDB_contentstable& row)
{
    // A stored size of zero or less counts as not known, and the file itself is measured.
    if (row.file_size > 0)
        return row.file_size;
    struct stat info { };
    const std::string path = ContentsReader::contentsFilePath(row.file_name);
    // A missing file name, a file that cannot be examined and anything but a regular file give 0,
    // which showContent displays as an empty field.
    return row.file_name && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? info.st_size : 0;
}

// Goes from the content's tag to the label's name in two look-ups. No tag, an empty label ID and
// an ID without a label row all read as Unlabeled.
QString labelOf(std::int32_t id)
{
    const std::string db = VellumDBStartup::DefaultPaths().library;
    VellumDB_ContentsTag tags(db);
    tags.OpenContents_DB();
    const auto tag = tags.SelectDataByColumn("id", std::to_string(id));
    if (!tag || !tag->label_id || tag->label_id->empty())
        return LabelNames::unlabeled();
    // The trash box is recognized by its ID before the label table is asked, and its name comes
    // from LabelNames.
    if (QString::fromStdString(*tag->label_id) == LabelNames::trashBoxID())
        return LabelNames::trashBox();
    VellumDB_Label labels(db);
    labels.OpenContents_DB();
    const auto label = labels.SelectDataByColumn("label_id", *tag->label_id);
    return label ? text(label->name) : LabelNames::unlabeled();
}

} // namespace

ContentsDetailsPane::ContentsDetailsPane(QWidget* parent)
    : QWidget(parent),
      m_cover(new QLabel(this)),
      m_empty(new QLabel(localized("VLDetailsNoSelection"), this)),
      m_fields(new QWidget(this))
{
    setObjectName(QStringLiteral("ContentsDetailsPane"));
    auto* layout = new QVBoxLayout(this);
    m_cover->setObjectName(QStringLiteral("cover"));
    m_cover->setAlignment(Qt::AlignCenter);
    m_cover->setMinimumSize(kCoverSide, kCoverSide);
    layout->addWidget(m_cover);
    m_empty->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_empty);
    auto* form = new QFormLayout(m_fields);
    form->setContentsMargins(0, 0, 0, 0);
    // The second string of each pair becomes the label's object name. showContent uses the label
    // it finds without a check, so a name it sets must have its entry here.
    for (const auto& [key, name] : {std::pair{"VLDetailsTitle", "title"},
                                    {"VLDetailsAuthor", "author"},
                                    {"VLDetailsDistributor", "distributor"},
                                    {"VLDetailsPages", "pages"},
                                    {"VLDetailsSize", "size"},
                                    {"VLDetailsDownloaded", "downloaded"},
                                    {"VLDetailsLastOpened", "lastopened"},
                                    {"VLDetailsLabel", "label"},
                                    {"VLDetailsStoreSites", "storesites"}}) {
        // The caption that addRow creates from the text is a QLabel too, but without an object
        // name; clearFields relies on that difference.
        form->addRow(localized(key), addField(QString::fromLatin1(name)));
    }
    layout->addWidget(m_fields);
    layout->addStretch(1);
    // Room for the cover plus 40 pixels for the margins, 220 in all.
    setMinimumWidth(kCoverSide + 40);
    // Puts the new pane in the same state as one with nothing selected.
    clearFields();
}

// The label is made a child of m_fields, which is where the look-ups by name search.
QLabel* ContentsDetailsPane::addField(const QString& name)
{
    auto* label = new QLabel(m_fields);
    label->setObjectName(name);
    // Titles and site names come from stores: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// An unknown name gives an empty string, the same as a field without a value.
QString ContentsDetailsPane::field(const QString& name) const
{
    const auto* label = m_fields->findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

bool ContentsDetailsPane::hasCover() const
{
    return !m_cover->pixmap().isNull();
}

void ContentsDetailsPane::clearFields()
{
    for (QLabel* label : m_fields->findChildren<QLabel*>()) {
        // Labels without an object name are the captions of the form and must keep their text.
        if (!label->objectName().isEmpty())
            label->clear();
    }
    m_cover->clear();
    m_fields->hide();
    m_empty->show();
    m_shown.reset();
}

// Reads the rows first and fills the hidden fields, then swaps them with the placeholder. Without
// an ID the pane is just cleared.
void ContentsDetailsPane::showContent(std::optional<std::int32_t> id)
{
    clearFields();
    if (!id)
        return;
    const std::string db = VellumDBStartup::DefaultPaths().library;
    VellumDB_ContentsInfo infos(db);
    infos.OpenContents_DB();
    VellumDB_Contents contents(db);
    contents.OpenContents_DB();
    const auto info = infos.SelectDataByColumn("id", std::to_string(*id));
    const auto row = contents.SelectDataFromID(*id);
    // Both rows are needed. If either is missing, the pane stays cleared and no content counts as
    // shown.
    if (!info || !row)
        return;
    const auto set = [this](const char* name, const QString& value) {
        m_fields->findChild<QLabel*>(QString::fromLatin1(name))->setText(value);
    };
    set("title", text(info->title));
    set("author", text(info->author));
    set("distributor", text(info->distributor_name));
    set("pages", info->page_count > 0 ? QLocale().toString(info->page_count) : QString());
    const std::int64_t size = fileSize(*row);
    set("size", size > 0 ? QLocale().formattedDataSize(size) : QString());
    set("downloaded", localTime(info->download_date));
    set("lastopened", localTime(info->last_access_date));
    set("label", labelOf(*id));
    QStringList sites;
    // One line for each sales entry of the content; none leaves the field empty.
    for (const auto& site : LabelManager::GetAllSalesInfo(QString::number(*id)))
        sites << text(site.sales_title);
    set("storesites", sites.join('\n'));
    if (info->thumb_filename && !info->thumb_filename->empty()) {
        const QImage thumb(QString::fromStdString(ContentsReader::contentsFilePath(info->thumb_filename)));
        // A thumbnail that is missing or cannot be decoded leaves the cover empty while the
        // details still appear. Small ones are enlarged: 90 by 60 becomes 180 by 120.
        if (!thumb.isNull())
            m_cover->setPixmap(QPixmap::fromImage(
                thumb.scaled(kCoverSide, kCoverSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    m_empty->hide();
    m_fields->show();
    // Set last, so that it names a content only once its details are on show, even if a look-up
    // above raises.
    m_shown = *id;
}
