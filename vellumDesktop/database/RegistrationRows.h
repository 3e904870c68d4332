#pragma once
#include <optional>
#include <vector>

#include "database/VellumDB_contentsinfotable.h"
#include "database/VellumDB_contentstable.h"
#include "database/VellumDB_labeltable.h"

// What registering a library database with the web library sends: the contents rows to
// register, each with its information row and the label its tag names, and the labels to
// register. Which rows those are depends on the schema version (all below 6, else the
// unregistered ones).
struct RegistrationRows {
    struct Content {
        VellumDB_contentstable row;
        std::optional<VellumDB_contentsinfotable> info;
        std::optional<VellumDB_labeltable> label;
    };
    int version = 1;
    std::vector<Content> contents;
    std::vector<VellumDB_labeltable> labels;
};
