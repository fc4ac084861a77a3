#pragma once

// Transfer curves of modelled analog parts (diode, JFET, transistor, ladder
// and OTA limiters), each read from a 2050-entry table that is built once,
// thread-safely, on its first use. The tables cover x = -32 .. 32 in steps
// of 1/32 and are read with linear interpolation.

namespace kavi::plugins
{
struct Analog
{
    static float diodelimClip (float x) noexcept;
    static float jfetlimClip (float x) noexcept;
    static float transisterlim (float x) noexcept;
    static float mooglim (float x) noexcept;
    static float otalim (float x) noexcept;
    static float otalim1Clip (float x) noexcept;
    static float otalimSymmetric (float x) noexcept;

    /** Builds every table now (call at load, off the audio thread). */
    static void warmUp() noexcept;

    static constexpr int tableSize = 2050;

    /** The tables themselves, for loops that fetch them once and read them
        inline (read() gives what the functions above give). */
    struct Tables
    {
        const float* diode;
        const float* jfet;
        const float* transistor;
        const float* moog;
        const float* ota;
        const float* ota1;
        const float* otaSymmetric;
    };
    static const Tables& tables() noexcept;

    /** Linear interpolation in one of the tables. */
    static float read (const float* table, float x) noexcept
    {
        const float index = 32.0f * x + 1024.0f;
        if (! (index >= 0.0f)) // below the table, or not a number
            return table[0];
        if (index >= 2049.0f)
            return table[2049];
        const int i = static_cast<int> (index);
        const float frac = index - static_cast<float> (i);
        return table[i] + frac * (table[i + 1] - table[i]);
    }
};
} // namespace kavi::plugins
