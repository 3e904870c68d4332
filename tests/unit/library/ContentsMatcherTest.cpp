/*
 * Checks how the library search compares text: FoldForMatching brings spellings to one form, and
 * ContentsMatcher looks for each typed word in a key built from the fields of a content. The
 * folding cases come first because the matching cases rest on them: a search in one spelling finds
 * a field in another only when both fold to the same text. All matching cases share one sample
 * key, and the last tests cover empty searches, repeated words and empty fields.
 */
#include <gtest/gtest.h>

#include <string>

#include "library/ContentsMatcher.h"
#include "library/TextFolding.h"

using VellumLibrary::ContentsMatcher;
using VellumLibrary::FoldForMatching;

namespace {

struct FoldCase {
    const char* name;
    std::string text;
    std::string folded;
};

// Shows a failing case by its name instead of the bytes of the struct.
void PrintTo(const FoldCase& foldCase, std::ostream* out)
{
    *out << foldCase.name;
}

class TextFoldingTest : public testing::TestWithParam<FoldCase> { };

TEST_P(TextFoldingTest, FoldsToTheFormSearchCompares)
{
    EXPECT_EQ(FoldForMatching(GetParam().text), GetParam().folded);
}

// Accents on Latin letters go, but the Japanese voiced marks stay, since dropping them would turn
// が into か. Half-width ｶ and its separate mark join into the single character ガ. In the invalid
// case the literal is split because \xFFb would be read as one escape; its length of 4 covers a,
// FF, b and C3, and each bad byte becomes one U+FFFD.
INSTANTIATE_TEST_SUITE_P(Cases, TextFoldingTest,
                         testing::Values(FoldCase{"AsciiCase", "Dune MESSIAH", "dune messiah"},
                                         FoldCase{"AccentsAndCase", "Émile Zola à Médan", "emile zola a medan"},
                                         FoldCase{"DecomposedAccent", "Cafe\xCC\x81", "cafe"},
                                         FoldCase{"SharpSFoldsToSs", "Straße", "strasse"},
                                         FoldCase{"FullWidthLatinAndDigits", "ＶＥＬＬＵＭ１２", "vellum12"},
                                         FoldCase{"HalfWidthKatakanaWithVoicedMark", "ｶﾞｲﾄﾞ", "ガイド"},
                                         FoldCase{"VoicedMarkIsKept", "がっこう", "がっこう"},
                                         FoldCase{"SemiVoicedMarkIsKept", "ぱん", "ぱん"},
                                         FoldCase{"IdeographicSpaceIsASpace", "吾輩は\u3000猫", "吾輩は 猫"},
                                         FoldCase{"InvalidBytesBecomeReplacement",
                                                  std::string("a\xFF"
                                                              "b\xC3",
                                                              4),
                                                  "a\uFFFDb\uFFFD"},
                                         FoldCase{"Empty", "", ""},
                                         // ASCII beside other text: each run folded on its own must
                                         // give what the whole would.
                                         FoldCase{"AsciiAroundKana", "Guide ｶﾞｲﾄﾞ TOKYO", "guide ガイド tokyo"},
                                         FoldCase{"VoicedMarkAfterAscii", "A\u3099b", "a\u3099b"},
                                         FoldCase{"AccentOnAsciiAfterKana", "ガE\xCC\x81", "ガe"},
                                         FoldCase{"ControlsAndDigitsKept", "A\tZ@[`{9", "a\tz@[`{9"}),
                         [](const testing::TestParamInfo<FoldCase>& info) { return std::string(info.param.name); });

// matches tells whether the search text must find the content behind SampleKey.
struct MatchCase {
    const char* name;
    const char* search;
    bool matches;
};

void PrintTo(const MatchCase& matchCase, std::ostream* out)
{
    *out << matchCase.name;
}

// One content seen by every case: the fields a user can find it by.
const std::string& SampleKey()
{
    // The key is built once, on first use, and shared by all cases. The full-width field and the
    // accented title are there so that searches typed in plain letters have something to fold
    // onto.
    static const std::string key = ContentsMatcher::MatchKey("Les Misérables 第一部", "Victor Hugo",
                                                             "Ｖｅｌｌｕｍ Ｂｏｏｋｓ", "classique roman ガイド");
    return key;
}

class ContentsMatcherTest : public testing::TestWithParam<MatchCase> { };

TEST_P(ContentsMatcherTest, MatchesWhenEveryWordOccurs)
{
    // The search text goes in as typed, while the key has already been through MatchKey.
    EXPECT_EQ(ContentsMatcher(GetParam().search).Matches(SampleKey()), GetParam().matches);
}

// Words may come from different fields, but one word may not span two: "hugovellum" would match if
// the end of the author and the start of the next field were joined without a gap. A part of a
// word is enough, as "vic" shows, and a search without words matches.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContentsMatcherTest,
    testing::Values(MatchCase{"TitleWord", "misérables", true}, MatchCase{"WithoutAccent", "miserables", true},
                    MatchCase{"UpperCase", "HUGO", true}, MatchCase{"PartOfAWord", "vic", true},
                    MatchCase{"FullWidthDistributorByHalfWidth", "vellum", true},
                    MatchCase{"HalfWidthSearchOfFullWidthKeyword", "ｶﾞｲﾄﾞ", true},
                    MatchCase{"Japanese", "第一部", true}, MatchCase{"VoicedMarkDistinguishes", "カイト", false},
                    MatchCase{"KeywordWord", "roman", true},
                    MatchCase{"WordsInDifferentFields", "hugo  classique", true},
                    MatchCase{"WordsSeparatedByIdeographicSpace", "hugo\u3000第一部", true},
                    MatchCase{"OneWordMissing", "hugo dumas", false}, MatchCase{"NoMatch", "tolstoy", false},
                    MatchCase{"NotAcrossTwoFields", "hugovellum", false}, MatchCase{"EmptyMatchesAll", "", true},
                    MatchCase{"OnlySpacesMatchAll", " \t\u3000", true}),
    [](const testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.name); });

TEST(ContentsMatcherWords, EmptySearchHasNoWordsAndRepeatedWordsCountOnce)
{
    EXPECT_TRUE(ContentsMatcher("").IsEmpty());
    EXPECT_TRUE(ContentsMatcher(" \u3000 ").IsEmpty());
    // All three spellings fold to "hugo", so one word is left to look for, in its folded form.
    EXPECT_EQ(ContentsMatcher("Hugo hugo HUGO").Words(), std::vector<std::string>{"hugo"});
}

TEST(ContentsMatcherWords, AContentWithoutFieldsMatchesOnlyTheEmptySearch)
{
    // Even with four empty fields the key must contain no letter that a search could hit, whatever
    // MatchKey puts between the fields.
    const std::string key = ContentsMatcher::MatchKey("", "", "", "");
    EXPECT_TRUE(ContentsMatcher("").Matches(key));
    EXPECT_FALSE(ContentsMatcher("a").Matches(key));
}

} // namespace
