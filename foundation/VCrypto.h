#pragma once

#include "foundation/VString.h"

#include <cstdint>
#include <cstring>

namespace VFoundation
{
/** MD5 digest state (RFC 1321). */
struct MD5Context
{
    std::uint32_t state[4];
    std::uint32_t count[2];  // bit count, low word first
    unsigned char buffer[64];
};

void MD5Init (MD5Context* context);
void MD5Update (MD5Context* context, const unsigned char* input, unsigned int length);
void MD5Final (unsigned char digest[16], MD5Context* context);
void MD5Transform (std::uint32_t state[4], const unsigned char block[64]);
/** 16 digest bytes as 32 lower-case hexadecimal characters and a zero. */
void make_digest (char* out, const unsigned char* digest);
/** The digest of a zero-terminated text into `out` (33 bytes). */
void MD5_PHP (const char* text, char* out);

struct VCrypto
{
    /** 32 lower-case hexadecimal characters of the text's MD5 digest. */
    static VString MD5 (const VString& text);
};

/** Linear congruential generator with a fixed seed; its owner steps it. */
struct VRand
{
    static constexpr std::uint32_t kSeed = 0xfeedfaceu;
    static constexpr std::uint32_t kMul = 196314163u;
    static constexpr std::uint32_t kAdd = 907633515u;

    void seed()
    {
        state = kSeed;
        ms_seed = kSeed;
    }
    /** Seeds a bare state word the same way. */
    static void seed (std::uint32_t& s)
    {
        s = kSeed;
        ms_seed = kSeed;
    }
    static std::uint32_t ms_seed;
    /** One step: a value in [-1, 1) made from the state before the step. */
    float NextBipolar()
    {
        const std::uint32_t s = state;
        state = s * kMul + kAdd;
        return ToBipolar (s);
    }
    /** A value in [0, 1). */
    float NextUnipolar() { return NextBipolar() * 0.5f + 0.5f; }

    static float ToBipolar (std::uint32_t s)
    {
        const std::uint32_t bits = (s >> 9) | 0x40000000u;
        float f;
        std::memcpy (&f, &bits, sizeof (f));
        return f - 3.0f;
    }

    std::uint32_t state;
};

/** Mersenne Twister MT19937 state, seeded from 0xfeedface. */
struct VRandMT
{
    void seed();
    std::uint32_t Next();

    std::int32_t index;
    std::uint32_t mt[624];
};
} // namespace VFoundation
