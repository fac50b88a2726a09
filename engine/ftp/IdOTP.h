// One-time passwords (RFC 2289): recognising a challenge and computing the six-word response.
#pragma once

#include <cstdint>
#include <string>

struct TIdOTPChallenge {
    std::string Algorithm; // "md4", "md5" or "sha1"
    int Sequence = 0;
    std::string Seed;
};

// Finds "otp-<alg> <seq> <seed>" (or the old "s/key <seq> <seed>") in a reply text.
bool IdOTPFindChallenge(const std::string& text, TIdOTPChallenge& out);
// The 64-bit result of hashing seed+pass-phrase and then count more hash-and-fold steps.
uint64_t IdOTPCompute(const std::string& algorithm, const std::string& passPhrase, const std::string& seed, int count);
std::string IdOTPSixWords(uint64_t value);
// The response to a challenge found in text; empty when text holds no challenge.
std::string IdOTPResponse(const std::string& passPhrase, const std::string& text);
