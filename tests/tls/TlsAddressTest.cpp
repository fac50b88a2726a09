// The server-address reader the window and quenfall-ftp share, and the fingerprint forms.
#include "IdFTPAddress.h"
#include "IdTls.h"

#include <gtest/gtest.h>

namespace {

TEST(ServerAddress, SchemesPortsAndMistakes)
{
    struct Case {
        const char* text;
        TIdTlsMode defaultMode;
        bool ok;
        const char* host;
        uint16_t port;
        TIdTlsMode mode;
        bool schemeGiven;
    };
    using M = TIdTlsMode;
    const Case cases[] = {
        {"ftp.example.org", M::Plain, true, "ftp.example.org", 21, M::Plain, false},
        {"ftp.example.org:2121", M::Plain, true, "ftp.example.org", 2121, M::Plain, false},
        {"  ftp.example.org  ", M::Auto, true, "ftp.example.org", 21, M::Auto, false},
        {"ftp.example.org", M::Implicit, true, "ftp.example.org", 990, M::Implicit, false},
        {"ftp://h", M::Required, true, "h", 21, M::Plain, true},
        {"ftpes://h", M::Plain, true, "h", 21, M::Required, true},
        {"FTPES://h:2100/", M::Plain, true, "h", 2100, M::Required, true},
        {"ftps://h", M::Plain, true, "h", 990, M::Implicit, true},
        {"ftps://h:21", M::Plain, true, "h", 21, M::Implicit, true},
        {"ftpes://[::1]:2121", M::Plain, true, "::1", 2121, M::Required, true},
        {"[2001:db8::1]", M::Plain, true, "2001:db8::1", 21, M::Plain, false},
        {"2001:db8::1", M::Plain, true, "2001:db8::1", 21, M::Plain, false},
        {"sftp://h", M::Plain, false, "", 0, M::Plain, false},
        {"ftpes://", M::Plain, false, "", 0, M::Plain, false},
        {"h:0", M::Plain, false, "", 0, M::Plain, false},
        {"h:65536", M::Plain, false, "", 0, M::Plain, false},
        {"h:21x", M::Plain, false, "", 0, M::Plain, false},
        {"ftp://h/pub", M::Plain, false, "", 0, M::Plain, false},
        {"[::1", M::Plain, false, "", 0, M::Plain, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TIdServerAddress a;
        std::string error;
        ASSERT_EQ(IdParseServerAddress(c.text, c.defaultMode, a, &error), c.ok) << error;
        // For a refused address only the presence of a message counts; the host, port and mode in
        // those rows are fillers that are not compared.
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(a.Host, c.host);
        EXPECT_EQ(a.Port, c.port);
        EXPECT_EQ(a.Mode, c.mode);
        EXPECT_EQ(a.SchemeGiven, c.schemeGiven);
    }
    // The way back, from a mode to the scheme text that selects it.
    EXPECT_EQ(IdServerScheme(M::Required), "ftpes://");
    EXPECT_EQ(IdServerScheme(M::Implicit), "ftps://");
}

TEST(ServerAddress, FingerprintSpellings)
{
    // 32 bytes as 64 digits, alternately A1 and 0f, so upper and lower case are both present. The
    // expected form starts "SHA256:A1:0F:A1".
    std::string hex;
    for (int i = 0; i < 32; ++i)
        hex += i % 2 ? "0f" : "A1";
    std::string expected = "SHA256:";
    for (int i = 0; i < 32; ++i)
        expected += std::string(i ? ":" : "") + (i % 2 ? "0F" : "A1");
    EXPECT_EQ(IdNormalizeFingerprint("SHA256:" + hex), expected);
    EXPECT_EQ(IdNormalizeFingerprint("sha256:" + hex), expected);
    EXPECT_EQ(IdNormalizeFingerprint(hex), expected);
    // A fingerprint already in the normal form must come back unchanged.
    EXPECT_EQ(IdNormalizeFingerprint(expected), expected);
    // Dropping two digits leaves 31 bytes.
    EXPECT_EQ(IdNormalizeFingerprint("SHA256:" + hex.substr(2)), "") << "too short";
    // The "zz" brings the length back to 64, so only the check for hex digits can refuse this one.
    EXPECT_EQ(IdNormalizeFingerprint("SHA256:" + hex.substr(2) + "zz"), "") << "not hex";
    EXPECT_EQ(IdNormalizeFingerprint(""), "");
}

} // namespace
