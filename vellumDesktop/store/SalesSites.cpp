#include "store/SalesSites.h"

#include <QImageReader>

#include "store/SalesSiteNode.h"
#include "library/SalesIconStore.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDB_ContentsSales.h"
#include "database/VellumDB_Sales.h"

namespace {

// A site's icon at 32 x 32; a null image when the file is missing or no usable image. Icons come
// from stores' servers: one that claims a huge picture is not decoded at all (the reader's own
// allocation limit bounds the formats that cannot tell their size beforehand).
QImage salesSiteIcon(const std::optional<std::string>& path)
{
    if (!path)
        return {};
    QImageReader reader(QString::fromStdString(*path));
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > 4096 || size.height() > 4096))
        return {};
    const QImage image = reader.read();
    return image.isNull() ? image : image.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

std::vector<VellumDB_salestable> SalesSites::ofContent(const QString& contentId)
{
    const std::string db = VellumDBStartup::DefaultPaths().library;
    VellumDB_ContentsSales links(db);
    links.OpenContents_DB();
    VellumDB_Sales sales(db);
    sales.OpenContents_DB();
    std::vector<VellumDB_salestable> rows;
    for (const auto& link : links.SelectDataByColumn("id", contentId.toStdString())) {
        if (auto row = sales.SelectDataByColumn("sales_id", std::to_string(link.sales_id)))
            rows.push_back(std::move(*row));
    }
    return rows;
}

std::shared_ptr<SalesSiteNode> SalesSites::node(const VellumDB_salestable& row, const QIcon& fallbackIcon)
{
    auto node = std::make_shared<SalesSiteNode>(QString::fromStdString(row.sales_title.value_or("")));
    const QImage image = salesSiteIcon(SalesIconStore::IconPath(row.icon_name));
    node->setNodeIcon(image.isNull() ? fallbackIcon : QIcon(QPixmap::fromImage(image)));
    node->setURL(QString::fromStdString(row.sales_url.value_or("")));
    return node;
}
