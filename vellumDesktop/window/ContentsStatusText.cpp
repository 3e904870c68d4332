/*
 * Composes the status line from localized entries, picking the plural form before the numbers go
 * in, and appends the selection part when something is selected.
 */
#include "window/ContentsStatusText.h"

#include <string>

#include "common/QNBundle.h"

QString ContentsStatusText::plural(const char* key, int count)
{
    // English sets one apart from every other number; Japanese has one form, given twice.
    const std::string entry = std::string(key) + (count == 1 ? ".one" : ".other");
    return QString::fromStdString(QNBundle::mainBundle()->localizedString(entry, std::nullopt));
}

QString ContentsStatusText::text(int shown, int total, bool filtered, int selected)
{
    // The total picks the form, not the shown count: 1 of 6 uses the ".other" entry. Each arg()
    // fills the lowest numbered marker left, so shown goes in before total.
    QString text = filtered ? plural("VLStatusFiltered", total).arg(shown).arg(total)
                            : plural("VLStatusContents", total).arg(total);
    if (selected > 0) {
        const QString separator =
            QString::fromStdString(QNBundle::mainBundle()->localizedString("VLStatusSeparator", std::nullopt));
        text += separator + plural("VLStatusSelected", selected).arg(selected);
    }
    return text;
}
