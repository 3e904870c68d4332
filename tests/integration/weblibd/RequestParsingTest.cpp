// The pieces that read untrusted request text: form parameters, dates, XML escaping.
#include <gtest/gtest.h>

#include "tools/weblibd/FormParams.h"
#include "tools/weblibd/ServerClock.h"
#include "tools/weblibd/XmlAnswer.h"

namespace {
TEST(RequestParsingTest, FormParametersDecodeAndTheFirstOccurrenceWins)
{
    // Splitting comes before decoding, so the %26 in b gives "1&2" instead of starting a new
    // parameter. Decoding runs once: %25zz becomes "%zz" and stays so. The empty piece between the
    // two ampersands, the nameless "=lost" and the cut-off "%4" must not disturb their neighbours.
    weblibd::FormParams p = weblibd::FormParams::parse("a=x+y&b=1%262&&c&=lost&d=%E3%81%82&a=second&Title1=%25zz&e=%4");
    EXPECT_EQ(p.value("a"), "x y");
    EXPECT_EQ(p.value("b"), "1&2");
    EXPECT_TRUE(p.has("c"));
    EXPECT_EQ(p.value("c"), "");
    EXPECT_EQ(p.value("d"), "\xE3\x81\x82");
    EXPECT_EQ(p.indexed("Title", 1), "%zz");
    EXPECT_FALSE(p.get("missing"));

    // Unescaped dates keep their blank; the query adds only keys the body lacks.
    weblibd::FormParams body = weblibd::FormParams::parse("LastSyncDate=2026-01-01 10:00:00&Verb=GET");
    body.merge(weblibd::FormParams::parse("Verb=PUT&Path=%2Fa"));
    EXPECT_EQ(body.value("LastSyncDate"), "2026-01-01 10:00:00");
    EXPECT_EQ(body.value("Verb"), "GET");
    EXPECT_EQ(body.value("Path"), "/a");
}

TEST(RequestParsingTest, OnlyWholeValidDatesParse)
{
    struct Case {
        const char* text;
        bool valid;
    };
    // Each rejected text breaks one rule: 2023 has no 29 February while 2024 does, hour 24 and
    // second 60 are out of range, and a trailing blank or a one-digit month spoils the fixed
    // layout.
    const Case cases[] = {
        {"2026-01-01 00:00:00", true},  {"2024-02-29 23:59:59", true},
        {"2023-02-29 00:00:00", false}, {"2026-13-01 00:00:00", false},
        {"2026-01-01 24:00:00", false}, {"2026-01-01 00:00:60", false},
        {"2026-01-01T00:00:00", false}, {"2026-01-01 00:00:00 ", false},
        {"2026-1-01 00:00:00", false},  {"", false},
        {"yesterday", false},           {"2026-01-01 00:00:0x", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(weblibd::ServerClock::parse(c.text).has_value(), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(weblibd::ServerClock::format(*weblibd::ServerClock::parse(c.text)), c.text);
        }
    }
    // One minute after the epoch is 60, so dates are read as UTC whatever the local time zone.
    EXPECT_EQ(weblibd::ServerClock::parse("1970-01-01 00:01:00"), 60);
}

TEST(RequestParsingTest, AnswersStayWellFormedWhateverTheText)
{
    // The control characters 0x01 and 0x1F are dropped, because XML 1.0 cannot hold them even
    // escaped; the tab is allowed and stays.
    EXPECT_EQ(weblibd::XmlAnswer::escape("a<b>&\"c'\x01\x1f\td"), "a&lt;b&gt;&amp;&quot;c&apos;\td");
    weblibd::XmlAnswer answer("GetLabel");
    answer.setStatus("12000", "ok & done");
    // text() percent-encodes its value the way forms do, so a blank becomes "+" and "/" becomes
    // %2F; raw() applies XML escaping alone.
    answer.open("Label").text("Name", "A & B/C+D").raw("LabelID", "x<y").close("Label");
    EXPECT_EQ(answer.str(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GetLabel><Status>12000</Status>"
                            "<StatusDescription>ok &amp; done</StatusDescription><Label><Name>A+%26+B%2FC%2BD</Name>"
                            "<LabelID>x&lt;y</LabelID></Label></GetLabel>\n");
}
} // namespace
