// Property lists (settings, registry, preferences, Info.plist) in either form: any bytes must read
// as a dictionary, as nothing, or raise the over-budget error; never crash or recurse without end.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/PropertyListFile.h"
#include "common/QNException.h"

#include <plist/plist++.h>

namespace {
// Visits every value as the readers do, the nested ones through an explicit stack.
void walk(const PList::Dictionary& top)
{
    std::vector<const PList::Node*> pending{&top};
    while (!pending.empty()) {
        const PList::Node* node = pending.back();
        pending.pop_back();
        (void)PropertyListFile::textOf(node);
        if (node->GetType() == PLIST_DICT) {
            const auto* dict = static_cast<const PList::Dictionary*>(node);
            for (auto it = dict->Begin(); it != dict->End(); ++it)
                pending.push_back(it->second);
        } else if (node->GetType() == PLIST_ARRAY) {
            const auto* array = static_cast<const PList::Array*>(node);
            for (unsigned i = 0; i < array->GetSize(); ++i)
                pending.push_back((*const_cast<PList::Array*>(array))[i]);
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
