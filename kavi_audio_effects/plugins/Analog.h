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
};
} // namespace kavi::plugins
