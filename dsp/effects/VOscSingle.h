#pragma once

// The ring modulators' carrier: one sample per tick from an increment in
// cycles per sample. Every shape is bipolar with a peak of 0.5; the stepped
// shapes follow the phase four ticks late.

#include <cstdint>

namespace VDSP
{
class VOscSingle
{
public:
    enum Type
    {
        kSaw = 0,
        kSqr = 1,
        kPrb = 2,
        kTri = 3,
        kSin = 4,
        kSawSqrPwm = 7,
        kSawSqrPwm4 = 8,
        kWhite = 10,
        kPink = 11
    };

    /** A pulse-width morph's sample and its second value (one of its parts). */
    struct MorphTick
    {
        float sample;
        float part;
    };
    static constexpr std::uint32_t kSeed = 0xFEEDFACEu;

    /** A zeroed oscillator's generators: seed 0xFEEDFACE, pink counter 1. */
    void Seed();
    /** Selects the type and restarts at a random phase; `prime` runs five
        ticks at `increment` (not for Sin and the noises). */
    float init (int type, float increment, bool prime);
    /** One sample of the current type. */
    float tick (float d);

    /** A uniform value in [-1, 1) from the generator; steps it. */
    float draw();

    float tickSin (float d);
    float tickSaw (float d);
    float tickPrb (float d);
    float tickSqr (float d);
    float tickTri (float d);
    float tickWhite (float d);
    float tickPink (float d);
    /** Saw/square pulse-width morph (type 7); the part is the weighted saw. */
    MorphTick tickSawSqrPwm (float d, float phaseMod, float morph, float pulseWidth, float& flag);
    /** Four-segment saw/square morph (type 8); the part is the square. */
    MorphTick tickSawSqrPwm4 (float d, float phaseMod, float morph, float pulseWidth, float& flag);

    std::int32_t m_type;
    float m_saw;
    float m_level;
    float m_integrationSign;
    float m_lastDelayed;
    float m_phase;
    float m_squarePhase;
    float m_lastPhaseMod;
    float m_pulseWidth;
    float m_sign;
    float m_triangle;
    float m_dc;
    float m_incRing[4];
    float m_pwRing[4];
    std::int32_t m_ringIndex;
    std::int32_t m_segment;
    float m_output;
    std::uint32_t m_random;
    std::uint32_t m_pinkCounter;
    float m_pinkSum;
    float m_pinkRows[16];
    /** The held noise value. */
    float m_held;
    /** The signs of the last four ticks (the square follows them four ticks late). */
    float m_signRing[4];
};
} // namespace VDSP
