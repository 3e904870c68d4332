#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"
#include "tests/support/TestBundle.h"

namespace ctltest {

// An application folder named like an installed one (so that its ".debug" twin can exist), with
// the build's strings tables, and vellumctl run on it.
class CtlBundle {
public:
    CtlBundle();
    ProgramResult run(std::vector<std::string> args) const;
    void addMarker() const;
    void removeMarker() const;
    const std::string& app() const { return m_app; }

private:
    TestBundle m_bundle;
    std::string m_app;
};

// Rows written straight into the library of a CtlBundle (after "vellumctl init").
struct TestContent {
    std::string title;
    std::optional<std::string> labelId{};
    std::string downloadDate = "2026-01-01 00:00:00";
    std::string author{};
    std::string distributor{};
    std::string keywords{};
    std::string lastAccessDate{};
    bool withFile = true;
    std::string fileFrom{}; // a file copied as the content's file (else a tiny placeholder PDF)
    int recycle = 0;
    int deleteFlag = 0;
};

class CtlLibrary {
public:
    explicit CtlLibrary(const CtlBundle& bundle) : m_app(bundle.app()) { }
    std::string addLabel(const std::string& name) const;
    std::int32_t addContent(const TestContent& content) const;

private:
    std::string m_app;
};

} // namespace ctltest
