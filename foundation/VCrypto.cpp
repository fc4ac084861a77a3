#include "foundation/VCrypto.h"

#include <cstdio>

namespace VFoundation
{
namespace
{
const unsigned char PADDING[64] = { 0x80 };

inline std::uint32_t rotl (std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
inline std::uint32_t F (std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & y) | (~x & z); }
inline std::uint32_t G (std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & z) | (y & ~z); }
inline std::uint32_t H (std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ y ^ z; }
inline std::uint32_t I (std::uint32_t x, std::uint32_t y, std::uint32_t z) { return y ^ (x | ~z); }

const int kShift[64] = { 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 5, 9,  14, 20, 5, 9,
                         14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                         4, 11, 16, 23, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21 };

const std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391
};

void encode (unsigned char* out, const std::uint32_t* in, unsigned int len)
{
    for (unsigned int i = 0, j = 0; j < len; ++i, j += 4)
    {
        out[j] = static_cast<unsigned char> (in[i] & 0xff);
        out[j + 1] = static_cast<unsigned char> ((in[i] >> 8) & 0xff);
        out[j + 2] = static_cast<unsigned char> ((in[i] >> 16) & 0xff);
        out[j + 3] = static_cast<unsigned char> ((in[i] >> 24) & 0xff);
    }
}
} // namespace

void MD5Init (MD5Context* c)
{
    c->count[0] = c->count[1] = 0;
    c->state[0] = 0x67452301;
    c->state[1] = 0xefcdab89;
    c->state[2] = 0x98badcfe;
    c->state[3] = 0x10325476;
}

void MD5Transform (std::uint32_t state[4], const unsigned char block[64])
{
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = static_cast<std::uint32_t> (block[i * 4]) | (static_cast<std::uint32_t> (block[i * 4 + 1]) << 8)
               | (static_cast<std::uint32_t> (block[i * 4 + 2]) << 16)
               | (static_cast<std::uint32_t> (block[i * 4 + 3]) << 24);
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i)
    {
        std::uint32_t f;
        int g;
        if (i < 16) { f = F (b, c, d); g = i; }
        else if (i < 32) { f = G (b, c, d); g = (5 * i + 1) % 16; }
        else if (i < 48) { f = H (b, c, d); g = (3 * i + 5) % 16; }
        else { f = I (b, c, d); g = (7 * i) % 16; }
        const std::uint32_t tmp = d;
        d = c;
        c = b;
        b = b + rotl (a + f + kSine[i] + x[g], kShift[i]);
        a = tmp;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void MD5Update (MD5Context* c, const unsigned char* input, unsigned int length)
{
    unsigned int index = (c->count[0] >> 3) & 0x3f;
    if ((c->count[0] += length << 3) < (length << 3))
        ++c->count[1];
    c->count[1] += length >> 29;
    const unsigned int partLen = 64 - index;
    unsigned int i = 0;
    if (length >= partLen)
    {
        std::memcpy (&c->buffer[index], input, partLen);
        MD5Transform (c->state, c->buffer);
        for (i = partLen; i + 63 < length; i += 64)
            MD5Transform (c->state, &input[i]);
        index = 0;
    }
    std::memcpy (&c->buffer[index], &input[i], length - i);
}

void MD5Final (unsigned char digest[16], MD5Context* c)
{
    unsigned char bits[8];
    encode (bits, c->count, 8);
    const unsigned int index = (c->count[0] >> 3) & 0x3f;
    const unsigned int padLen = index < 56 ? 56 - index : 120 - index;
    MD5Update (c, PADDING, padLen);
    MD5Update (c, bits, 8);
    encode (digest, c->state, 16);
    std::memset (c, 0, sizeof (*c));
}

void make_digest (char* out, const unsigned char* digest)
{
    for (int i = 0; i < 16; ++i)
        std::snprintf (out + 2 * i, 3, "%02x", digest[i]);
    out[32] = '\0';
}

void MD5_PHP (const char* text, char* out)
{
    MD5Context c;
    MD5Init (&c);
    if (text != nullptr)
        MD5Update (&c, reinterpret_cast<const unsigned char*> (text), static_cast<unsigned int> (std::strlen (text)));
    unsigned char digest[16];
    MD5Final (digest, &c);
    make_digest (out, digest);
}

VString VCrypto::MD5 (const VString& text)
{
    char out[33];
    MD5_PHP (text.CString(), out);
    return VString (out);
}

std::uint32_t VRand::ms_seed = VRand::kSeed;

void VRandMT::seed()
{
    mt[0] = 0xfeedfaceu;
    for (int i = 1; i < 624; ++i)
        mt[i] = 1812433253u * (mt[i - 1] ^ (mt[i - 1] >> 30)) + static_cast<std::uint32_t> (i);
    index = 624;
}

std::uint32_t VRandMT::Next()
{
    if (index >= 624)
    {
        for (int i = 0; i < 624; ++i)
        {
            const std::uint32_t y = (mt[i] & 0x80000000u) | (mt[(i + 1) % 624] & 0x7fffffffu);
            mt[i] = mt[(i + 397) % 624] ^ (y >> 1) ^ ((y & 1u) != 0 ? 0x9908b0dfu : 0u);
        }
        index = 0;
    }
    std::uint32_t y = mt[index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}
} // namespace VFoundation
