#include "common/StringResource.h"

#include "common/QNBundle.h"

std::string StringResource::getAppName()
{
    return QNBundle::mainBundle()->localizedString("AppName", std::nullopt, "Custom");
}

std::string StringResource::formatWithAppName(const std::string& key)
{
    // The catalog's format has one "%@" (or "%s") for the name; it is replaced as text, so a
    // name with percent signs cannot change the format.
    std::string text = QNBundle::mainBundle()->localizedString(key, std::nullopt);
    const std::string name = getAppName();
    for (const char* marker : {"%@", "%s", "%1$@"}) {
        if (auto at = text.find(marker); at != std::string::npos)
            return text.replace(at, std::char_traits<char>::length(marker), name);
    }
    return text;
}

std::string StringResource::getVLUpdateCheck1()
{
    return formatWithAppName("VLUpdateCheck1");
}

std::string StringResource::getMenuQuitApp()
{
    return formatWithAppName("MenuQuitApp");
}

std::string StringResource::getMenuAboutApp()
{
    return formatWithAppName("MenuAboutApp");
}
