/*
 * Runs Tz_Like over a table of texts, patterns and expected answers, then pins how its search
 * restarts after a star and that it comes back on a 20000-character text. The strings go straight
 * to the function, so the tests share no state and can run in any order.
 */
#include "Tz_text.h"

#include <gtest/gtest.h>

namespace {

struct LikeCase {
    const char* text;
    const char* pattern;
    bool match;
};

TEST(TzLike, MatchesWholeTextCaseSensitive)
{
    const LikeCase cases[] = {
        {"readme.txt", "*.txt", true},
        {"README.TXT", "*.txt", false},
        {"", "*", true},
        {"abc", "a?c", true},
        {"ab", "a?c", false},
        {"abcd", "a?c", false},
        {"", "", true},
        {"a", "", false},
        {"", "?", false},
        {"abc", "*", true},
        {"abc", "a*", true},
        {"abc", "*c", true},
        {"abc", "abc", true},
        {"abd", "abc", false},
        {"abc", "a*b*c", true},
        {"axxbyyc", "a*b*c", true},
        {"abcd", "a*c", false},
        {"abcbc", "*bc", true},
        {"abab", "*ab", true},
        {"ab", "*?b", true},
        {"x.tar.gz", "*.gz", true},
        {"x.gz.tar", "*.gz", false},
        {"a", "**", true},
        {"abc", "?*", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tz_Like(c.text, c.pattern), c.match) << "'" << c.text << "' like '" << c.pattern << "'";
}

// One resume point only: after a failed try the search restarts behind the last
// literal that matched, not behind the star, so "?" after "*" can miss matches.
TEST(TzLike, SingleRestartRejectsSomeMatches)
{
    // Taking "ba" for the star and the second "b" for "?" would be a match, yet the single restart
    // does not find it, and the expected answer is false.
    EXPECT_FALSE(Tz_Like("babb", "*?b"));
    EXPECT_TRUE(Tz_Like("bab", "*?b"));
}

TEST(TzLike, EndsOnLongInputs)
{
    std::string text(20000, 'a');
    // The text has no "b", so a search trying every way to place the stars over 20000 letters
    // would take very long to give up.
    EXPECT_FALSE(Tz_Like(text, "*a*a*b"));
    EXPECT_TRUE(Tz_Like(text + "b", "*a*a*b"));
}

} // namespace
