// Property lists (settings, registry, preferences, Info.plist) in either form: any bytes must read
// as a dictionary, as nothing, or raise the over-budget error; never crash or recurse without end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "common/PropertyListFile.h"
#include "common/QNException.h"

#include <plist/plist++.h>

namespace {
// Reads the values as the readers do (a dictionary of values, or of dictionaries of values), then
// visits every node through an explicit stack.
void walk(const PList::Dictionary& top)
{
    for (auto it = top.Begin(); it != top.End(); ++it) {
        (void)PropertyListFile::textOf(it->second);
        if (it->second && it->second->GetType() == PLIST_DICT) {
            const auto* inner = static_cast<const PList::Dictionary*>(it->second);
            for (auto field = inner->Begin(); field != inner->End(); ++field)
                (void)PropertyListFile::textOf(field->second);
        }
    }
    std::vector<plist_t> pending{top.GetPlist()};
    while (!pending.empty()) {
        const plist_t node = pending.back();
        pending.pop_back();
        if (plist_get_node_type(node) == PLIST_DICT) {
            plist_dict_iter iter = nullptr;
            plist_dict_new_iter(node, &iter);
            char* key = nullptr;
            plist_t value = nullptr;
            for (plist_dict_next_item(node, iter, &key, &value); value;
                 plist_dict_next_item(node, iter, &key, &value)) {
                std::free(key);
                key = nullptr;
                pending.push_back(value);
            }
            std::free(iter);
        } else if (plist_get_node_type(node) == PLIST_ARRAY) {
            for (std::uint32_t i = 0; i < plist_array_get_size(node); ++i)
                pending.push_back(plist_array_get_item(node, i));
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const auto dict = PropertyListFile::parseDictionary(std::string_view(reinterpret_cast<const char*>(data), size),
                                                            "fuzz.plist");
        if (dict)
            walk(*dict);
    } catch (const QNException&) {
        // over budget
    }
    return 0;
}
