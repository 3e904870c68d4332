#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Progress reporting with nested 0-100 ranges. An operation always reports 0-100; a caller that
// runs it as one step of a bigger job narrows the range first. A control belongs to the thread
// that created it.
namespace QNProgress {

struct Range {
    std::int32_t start = 0;
    std::int32_t end = 100;
    bool operator==(const Range&) const = default;
};

class IControl {
public:
    virtual ~IControl() = default;
    virtual void PushRange(std::int32_t from, std::int32_t to) = 0;
    virtual void PopRange() = 0;
    virtual void SetPos(std::int32_t position, bool inMainThread) = 0;
    virtual void SetMsg(const std::string& utf8Text, bool inMainThread) = 0;
    // SetPos then SetMsg with the same flag.
    void Set(std::int32_t position, const std::string& utf8Text, bool inMainThread)
    {
        SetPos(position, inMainThread);
        SetMsg(utf8Text, inMainThread);
    }
};

class IControlImplBase : public IControl {
public:
    void PushRange(std::int32_t from, std::int32_t to) override;
    // A pop on an empty stack leaves the range unchanged.
    void PopRange() override;
    // start + p * (end - start) / 100, truncated toward zero.
    std::int32_t GetRangedPos(std::int32_t position) const;
    const Range& currentRange() const { return m_range; }

private:
    Range m_range;
    std::vector<Range> m_stack;
};

// One change to the progress dialog: a message and/or a position (absent = no change).
struct UpdateRecord {
    std::optional<std::string> message;
    std::optional<std::int32_t> position;
    // "Message" when the message is given, "Position" when it is 0 or more.
    static UpdateRecord make(const std::optional<std::string>& message, std::int32_t position);
    bool empty() const { return !message && !position; }
};

} // namespace QNProgress

namespace VellumUtil {
// Shows the localized text of the key (the key itself without an entry); nothing for a null control.
void ProgressUpdate(QNProgress::IControl* control, std::int32_t position, const std::string& messageKey,
                    bool inMainThread);
// Shows the message as given; nothing for a null control.
void ProgressUpdateWithCustomMsg(QNProgress::IControl* control, std::int32_t position, const std::string& message,
                                 bool inMainThread);
} // namespace VellumUtil
