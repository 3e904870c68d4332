#pragma once
#include <optional>
#include <string>

// One row of update_contents_label: a content's filing that the web library has not yet
// received. label_id "0" files it under no label.
struct VellumDB_updateContentsLabelTable {
    std::optional<std::string> download_id;
    std::optional<std::string> label_id;

    bool operator==(const VellumDB_updateContentsLabelTable&) const = default;
};
