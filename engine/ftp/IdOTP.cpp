/*
 * Turns a challenge found in server text into a six-word answer. IdOTPResponse runs the whole
 * path: IdOTPFindChallenge picks out algorithm, sequence and seed, IdOTPCompute chains hashes,
 * folding each to 64 bits, and IdOTPSixWords spells the final value from the dictionary. No state
 * is kept between calls, and text without a usable challenge gives an empty response.
 */
#include "IdOTP.h"

#include "IdText.h"

#include <QCryptographicHash>
#include <cctype>

#include "IdOTPDictionary.inc"

namespace {
QCryptographicHash::Algorithm hashOf(const std::string& alg)
{
    if (alg == "md4")
        return QCryptographicHash::Md4;
    if (alg == "sha1")
        return QCryptographicHash::Sha1;
    // Any name but md4 and sha1 ends here; fold also treats it as a 16-byte digest, so the two
    // agree.
    return QCryptographicHash::Md5;
}

uint64_t fold(const std::string& alg, const QByteArray& d)
{
    auto byte = [&](int i) { return uint64_t(uint8_t(d[i])); };
    if (alg != "sha1") {
        // XORs the two 8-byte halves with the first byte on top, the same order in which toBytes
        // writes the value back.
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v = (v << 8) | (byte(i) ^ byte(i + 8));
        return v;
    }
    // SHA-1: fold the five big-endian words, then lay each half out lowest byte first.
    auto word = [&](int w) {
        return uint32_t(byte(4 * w) << 24 | byte(4 * w + 1) << 16 | byte(4 * w + 2) << 8 | byte(4 * w + 3));
    };
    const uint32_t a = word(0) ^ word(2) ^ word(4);
    const uint32_t b = word(1) ^ word(3);
    uint64_t v = 0;
    // Shifting a's lowest byte in first turns 0x11223344 into 44 33 22 11.
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | ((a >> (8 * i)) & 0xFF);
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | ((b >> (8 * i)) & 0xFF);
    return v;
}

QByteArray toBytes(uint64_t v)
{
    QByteArray b(8, '\0');
    for (int i = 7; i >= 0; --i) {
        b[i] = char(v & 0xFF);
        v >>= 8;
    }
    return b;
}

bool isAlnum(const std::string& s)
{
    for (unsigned char c : s)
        if (!std::isalnum(c))
            return false;
    return true;
}
} // namespace

bool IdOTPFindChallenge(const std::string& text, TIdOTPChallenge& out)
{
    const std::string lower = IdLower(text);
    std::string alg;
    size_t pos = std::string::npos;
    for (const char* a : {"otp-md4 ", "otp-md5 ", "otp-sha1 ", "s/key "}) {
        const size_t p = lower.find(a);
        // The earliest marker in the text wins, whatever its place in the list.
        if (p != std::string::npos && (p < pos)) {
            pos = p + std::string(a).size();
            // Cuts "otp-" and the closing blank: "otp-sha1 " has 9 characters, so 4 are taken from
            // index 4.
            alg = std::string(a) == "s/key " ? "md4" : std::string(a).substr(4, std::string(a).size() - 5);
        }
    }
    if (pos == std::string::npos)
        return false;
    // "<sequence> <seed>" follows, separated by blanks.
    size_t p = pos;
    auto token = [&]() {
        while (p < text.size() && text[p] == ' ')
            ++p;
        const size_t b = p;
        while (p < text.size() && text[p] != ' ')
            ++p;
        return text.substr(b, p - b);
    };
    const std::string seq = token();
    std::string seed = token();
    while (!seed.empty() && !std::isalnum(static_cast<unsigned char>(seed.back())))
        seed.pop_back(); // a trailing full stop or comma is not part of the seed
    long long n = 0;
    // The upper limit bounds the hash loop in IdOTPCompute. isAlnum accepts an empty string, hence
    // the separate test; on refusal out stays untouched.
    if (!IdTryStrToInt64(seq, n) || n < 0 || n > 100000 || seed.empty() || seed.size() > 16 || !isAlnum(seed))
        return false;
    out.Algorithm = alg;
    out.Sequence = int(n);
    out.Seed = seed;
    return true;
}

uint64_t IdOTPCompute(const std::string& algorithm, const std::string& passPhrase, const std::string& seed, int count)
{
    const auto h = hashOf(algorithm);
    // Only the seed is lowercased; the pass-phrase is hashed as given. A count of 0 leaves just
    // this first hash.
    const QByteArray start = QByteArray::fromStdString(IdLower(seed) + passPhrase);
    uint64_t v = fold(algorithm, QCryptographicHash::hash(start, h));
    for (int i = 0; i < count; ++i)
        v = fold(algorithm, QCryptographicHash::hash(toBytes(v), h));
    return v;
}

std::string IdOTPSixWords(uint64_t value)
{
    unsigned sum = 0;
    for (int i = 0; i < 64; i += 2)
        sum += (value >> i) & 3;
    std::string out;
    for (int w = 0; w < 6; ++w) {
        // 66 bits: the value followed by a two-bit checksum; take 11 bits at a time.
        const int hi = 65 - 11 * w; // index of the word's top bit, counted from bit 0 of the checksum
        unsigned idx = 0;
        for (int b = hi; b > hi - 11; --b) {
            // In the last word hi is 10, so bits 10 to 2 are the value's lowest nine and bits 1
            // and 0 the checksum.
            const unsigned bit = b >= 2 ? unsigned((value >> (b - 2)) & 1) : ((sum & 3) >> b) & 1;
            idx = (idx << 1) | bit;
        }
        if (w)
            out += ' ';
        // Eleven bits give an index from 0 to 2047, so the order of the dictionary matters.
        out += kOtpWords[idx];
    }
    return out;
}

std::string IdOTPResponse(const std::string& passPhrase, const std::string& text)
{
    TIdOTPChallenge c;
    if (!IdOTPFindChallenge(text, c))
        return {};
    return IdOTPSixWords(IdOTPCompute(c.Algorithm, passPhrase, c.Seed, c.Sequence));
}
