// RFC 2289 responses against the RFC's own test vectors.
#include "IdOTP.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

TEST(Otp, RfcTestVectors)
{
    // Tab-separated columns: algorithm, pass phrase, seed, sequence count and the six expected
    // words.
    std::ifstream in(std::string(QF_SOURCE_DIR) + "/tests/engine/data/otp-vectors.tsv");
    ASSERT_TRUE(in) << "vector file missing";
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream f(line);
        std::string alg, pass, seed, count, words;
        std::getline(f, alg, '\t');
        std::getline(f, pass, '\t');
        std::getline(f, seed, '\t');
        std::getline(f, count, '\t');
        std::getline(f, words, '\t');
        // A count that is not a number makes std::stoi throw, which also fails the test.
        EXPECT_EQ(IdOTPSixWords(IdOTPCompute(alg, pass, seed, std::stoi(count))), words) << line;
        ++checked;
    }
    // Without this total, a vector file cut short or holding just comments would pass with few or
    // no checks.
    EXPECT_EQ(checked, 27);
}

TEST(Otp, FindsChallengesInReplyTexts)
{
    struct Case {
        std::string text;
        bool found;
        std::string alg;
        int seq;
        std::string seed;
    };
    // "s/key" yields md4, "OTP-MD4" is matched in any case, and the full stop after "xyz" is not
    // part of the seed. The last seed has 20 characters where RFC 2289 allows 16, so it is no
    // challenge.
    const std::vector<Case> cases = {
        {"Response to otp-md5 499 ke1234 required for jdoe.", true, "md5", 499, "ke1234"},
        {"otp-sha1 12 Seed99 ext", true, "sha1", 12, "Seed99"},
        {"OTP-MD4 7 abc", true, "md4", 7, "abc"},
        {"s/key 98 xyz.", true, "md4", 98, "xyz"},
        {"Password required for bob.", false, "", 0, ""},
        {"otp-md5 x seed", false, "", 0, ""},
        {"otp-md5 5 seedthatiswaytoolong", false, "", 0, ""},
    };
    for (const auto& c : cases) {
        TIdOTPChallenge ch;
        ASSERT_EQ(IdOTPFindChallenge(c.text, ch), c.found) << c.text;
        // The output fields are compared just for rows that hold a challenge.
        if (c.found) {
            EXPECT_EQ(ch.Algorithm, c.alg);
            EXPECT_EQ(ch.Sequence, c.seq);
            EXPECT_EQ(ch.Seed, c.seed);
        }
    }
}

} // namespace
