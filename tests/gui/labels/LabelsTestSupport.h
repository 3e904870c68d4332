#pragma once
#include "tests/gui/support/WhenModalAppears.h"
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/TreeController.h"
#include "database/VellumDB_contentstable.h"
#include "database/VellumDB_labeltable.h"

class MyWindowController;
class QWidget;

namespace LabelsTest {

using ::whenModalAppears;
// Points the library at a loopback port nobody listens on: every message fails at once.
void useUnreachableServer();
std::string localized(const char* key);

std::vector<VellumDB_labeltable> labelRows();
std::optional<VellumDB_labeltable> labelNamed(const std::string& name);
VellumDB_contentstable contentRow(std::int32_t id);
// The label ID of the content's tag, "" without one; and how many tag rows it has.
std::string tagOf(std::int32_t id);
int tagCount(std::int32_t id);
// Sets the content's last change far back, so that a touch shows.
void ageContent(std::int32_t id);
std::string contentsFolder();

// The library window, shown (offscreen), so that its outline lays out and edits.
std::unique_ptr<MyWindowController> shownWindow();
// Selects the node of the label path (with the All-contents title) or fixed node.
void select(MyWindowController& window, const TreeController::IndexPath& path);
TreeController::IndexPath pathOf(MyWindowController& window, const QString& labelPath);
// The titles of the children of the node at `path`.
QStringList childTitles(MyWindowController& window, const TreeController::IndexPath& path);
// Types into the open title editor of the outline and presses Return.
bool commitTitle(MyWindowController& window, const std::optional<QString>& typed = std::nullopt);

} // namespace LabelsTest
