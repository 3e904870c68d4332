/*
 * Checks how a progress control scales positions through nested ranges, and which positions and
 * messages the update helpers deliver to it. Each pushed range is a percentage share of the one
 * around it, and popping returns to the outer one.
 */
#include <gtest/gtest.h>

#include "common/QNProgress.h"
#include "tests/support/TestBundle.h"

namespace {

// SetPos scales the position before storing it, so positions holds values on the outermost scale,
// not the ones the caller passed.
class RecordingControl final : public QNProgress::IControlImplBase {
public:
    void SetPos(std::int32_t position, bool) override { positions.push_back(GetRangedPos(position)); }
    void SetMsg(const std::string& text, bool) override { messages.push_back(text); }
    std::vector<std::int32_t> positions;
    std::vector<std::string> messages;
};

} // namespace

TEST(ProgressRanges, NestedRangesMapOntoTheOuterShare)
{
    RecordingControl control;
    EXPECT_EQ(control.GetRangedPos(37), 37) << "fresh control";

    // The second range is the upper half of 0 to 50, that is 25 to 50, so position 0 maps to 25
    // and 100 to 50.
    control.PushRange(0, 50);
    control.PushRange(50, 100);
    EXPECT_EQ(control.GetRangedPos(100), 50);
    EXPECT_EQ(control.GetRangedPos(0), 25);
    control.PopRange();
    control.PopRange();
    EXPECT_EQ(control.currentRange(), (QNProgress::Range{0, 100}));
    control.PopRange();
    EXPECT_EQ(control.currentRange(), (QNProgress::Range{0, 100})) << "pop on an empty stack";

    // The outer range is 40 wide, so its upper half runs from 20 + 20 = 40 to 60, and position 50
    // lands at 40 + 10 = 50.
    control.PushRange(20, 60);
    control.PushRange(50, 100);
    EXPECT_EQ(control.currentRange(), (QNProgress::Range{40, 60}));
    EXPECT_EQ(control.GetRangedPos(50), 50);

    RecordingControl thirds;
    thirds.PushRange(33, 66);
    EXPECT_EQ(thirds.GetRangedPos(1), 33) << "integer arithmetic truncates";
}

TEST(ProgressUpdates, RecordsAndLookups)
{
    // No message together with -1 means nothing to update, whereas 0 below is a real position.
    EXPECT_TRUE(QNProgress::UpdateRecord::make(std::nullopt, -1).empty());
    const auto record = QNProgress::UpdateRecord::make(std::string("m"), 0);
    EXPECT_EQ(record.message, std::optional<std::string>("m"));
    EXPECT_EQ(record.position, std::optional<std::int32_t>(0));

    VellumUtil::ProgressUpdate(nullptr, 10, "VLMsgRegistering", true); // nothing happens

    TestBundle bundle;
    bundle.addStrings({{"VLMsgRegistering", "Registering..."}});
    RecordingControl control;
    control.PushRange(0, 50);
    VellumUtil::ProgressUpdate(&control, 100, "VLMsgRegistering", false);
    // A key without a string is shown as the key itself, while custom text is neither looked up
    // nor formatted, so its "%d" survives.
    VellumUtil::ProgressUpdate(&control, 10, "VLMsgNoSuchKey", false);
    VellumUtil::ProgressUpdateWithCustomMsg(&control, 20, "as given %d", false);
    EXPECT_EQ(control.positions, (std::vector<std::int32_t>{50, 5, 10}));
    EXPECT_EQ(control.messages, (std::vector<std::string>{"Registering...", "VLMsgNoSuchKey", "as given %d"}));
}
