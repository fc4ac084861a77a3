#include "kavi_audio_effects/plugins/Analog.h"

#include <array>
#include <cmath>

namespace kavi::plugins
{
namespace
{
using Table = std::array<float, Analog::tableSize>;

template <typename Curve>
Table buildTable (Curve curve)
{
    Table t {};
    for (int j = 0; j < 2048; ++j)
        t[static_cast<size_t> (j)] = curve (static_cast<float> (j - 1024) / 32.0f);
    const float end = curve (32.0f);
    t[2048] = end;
    t[2049] = end;
    return t;
}

float readTable (const Table& t, float x) noexcept
{
    return Analog::read (t.data(), x);
}

// 1 / (a e^-2y + b) - 1 / (b e^2y + a), a + b = 2.
float asymmetricTanh (float y, float a, float b)
{
    return 1.0f / (a * std::exp (-2.0f * y) + b) - 1.0f / (b * std::exp (2.0f * y) + a);
}

struct DiodeSet
{
    float n, is, c, g0, gp0;
};

constexpr float diodeR = 4077.67f;
constexpr DiodeSet forwardDiode { 0.05f, 5.09e-9f, 0.9547994f, 9.775162e-6f, 9825331.0f };
constexpr DiodeSet reverseDiode { 0.049f, 3.07e-9f, 0.9604778f, 1.5974045e-5f, 15959792.0f };
constexpr DiodeSet transistor { 0.15f, 5.09e-9f, 2.8643982f, 2.9563904e-5f, 29467838.0f };

// Solves n ln(i + Is) + R i + c = v for i >= 0 with at most five Newton steps.
float solveDiode (const DiodeSet& d, float v)
{
    float previous = 1.0e-12f;
    float current = std::max (0.0f, previous - (d.g0 - v) / d.gp0);
    for (int step = 1;; ++step)
    {
        if (std::abs (current - previous) < 0.001f * current || step == 5)
            return current;
        previous = current;
        const float g = d.n * std::log (previous + d.is) + diodeR * previous + d.c;
        const float gp = d.n / (previous + d.is) + diodeR;
        current = std::max (0.0f, previous - (g - v) / gp);
    }
}

constexpr float diodeScale = 0.7281553f;

float diodeCurve (float x)
{
    const float u = diodeScale * x;
    if (u >= 0.0f)
        return (u - diodeR * solveDiode (forwardDiode, u)) / diodeScale;
    return (u + diodeR * solveDiode (reverseDiode, -u)) / diodeScale;
}

float jfetCurve (float x)
{
    float q = std::min (x, 2.0f);
    q = q - q * q / 4.0f;
    const float u = diodeScale * q;
    return (u + diodeR * solveDiode (reverseDiode, -4.0f - u)) / diodeScale;
}

float transistorCurve (float x)
{
    const float u = diodeScale * x;
    return (u - diodeR * solveDiode (transistor, u)) / diodeScale;
}

const Table& diodeTable()
{
    static const Table t = buildTable (diodeCurve);
    return t;
}
const Table& jfetTable()
{
    static const Table t = buildTable (jfetCurve);
    return t;
}
const Table& transistorTable()
{
    static const Table t = buildTable (transistorCurve);
    return t;
}
const Table& moogTable()
{
    static const Table t = buildTable ([] (float x) { return 3.3f * asymmetricTanh (x / 3.3f, 0.7407408f, 1.2592593f); });
    return t;
}
const Table& otaTable()
{
    static const Table t = buildTable ([] (float x) { return 3.3f * asymmetricTanh (x / 3.3f, 0.9098918f, 1.0901082f); });
    return t;
}
const Table& ota1Table()
{
    static const Table t = buildTable ([] (float x) { return asymmetricTanh (x, 0.9098918f, 1.0901082f); });
    return t;
}
const Table& otaSymmetricTable()
{
    static const Table t = buildTable ([] (float x) { return 32.0f * 3.3f * asymmetricTanh (x / 3.3f, 0.9098918f, 1.0901082f); });
    return t;
}
} // namespace

float Analog::diodelimClip (float x) noexcept { return readTable (diodeTable(), x); }
float Analog::jfetlimClip (float x) noexcept { return readTable (jfetTable(), x); }
float Analog::transisterlim (float x) noexcept { return readTable (transistorTable(), x); }
float Analog::mooglim (float x) noexcept { return readTable (moogTable(), x); }
float Analog::otalim (float x) noexcept { return readTable (otaTable(), x); }
float Analog::otalim1Clip (float x) noexcept { return readTable (ota1Table(), x); }
float Analog::otalimSymmetric (float x) noexcept { return readTable (otaSymmetricTable(), x); }

const Analog::Tables& Analog::tables() noexcept
{
    static const Tables t { diodeTable().data(), jfetTable().data(), transistorTable().data(), moogTable().data(),
                            otaTable().data(), ota1Table().data(), otaSymmetricTable().data() };
    return t;
}

void Analog::warmUp() noexcept
{
    (void) tables();
    (void) diodeTable();
    (void) jfetTable();
    (void) transistorTable();
    (void) moogTable();
    (void) otaTable();
    (void) ota1Table();
    (void) otaSymmetricTable();
}
} // namespace kavi::plugins
