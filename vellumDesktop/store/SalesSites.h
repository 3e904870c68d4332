#pragma once
#include <QIcon>
#include <QString>
#include <memory>
#include <vector>

#include "database/VellumDB_salestable.h"

class SalesSiteNode;

// The sales sites of a content as the library database links them, and their rows of the store
// site list. Main thread only (images).
class SalesSites final {
public:
    // The content's sales rows in link-table order; links without a sales row are skipped.
    static std::vector<VellumDB_salestable> ofContent(const QString& contentId);
    // The site's row: its title, its address and its stored icon at 32 x 32, or `fallbackIcon`
    // when the icon file is missing or no usable image.
    static std::shared_ptr<SalesSiteNode> node(const VellumDB_salestable& row, const QIcon& fallbackIcon);
};
