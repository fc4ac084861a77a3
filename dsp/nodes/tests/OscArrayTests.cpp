// The two partial-array oscillators: registration and ports, the FM array's
// partial sum against plain sines, its ratio rows and Nyquist skip, the
// phase-distortion array's tables, snapping and rate reducer, and blocks
// longer than the accumulators.

#include "dsp/nodes/VOscFMArray.h"
#include "dsp/nodes/VOscMultiD.h"
#include "dsp/nodes/VSourceMath.h"
#include "dsp/nodes/tests/OscTestSupport.h"

#include <cmath>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

using namespace VDSP;
using kavi::test::osc::FloatEnvironment;
using FMRig = kavi::test::osc::OscRig<VOscFMArray>;
using MultiRig = kavi::test::osc::OscRig<VOscMultiD>;

namespace
{
class OscArrays : public kavi::test::osc::OscFixture
{
};

using Settings = std::initializer_list<std::pair<int, float>>;

/** Voice 0's output of `blocks` blocks of `block` samples (one voice). */
template <class Rig>
std::vector<float> render (Settings settings, int block = 64, int blocks = 1, int voices = 1)
{
    FloatEnvironment env (true);
    Rig rig (voices, block);
    rig.setAll (std::remove_reference_t<decltype (*rig.node)>::kAmpInput, 1.0f);
    for (const auto& s : settings)
        rig.setAll (s.first, s.second);
    std::vector<float> out;
    for (int b = 0; b < blocks; ++b)
    {
        rig.node->ProcessBuffer (&rig.info);
        for (int k = 0; k < block; ++k)
            out.push_back (rig.out()[k * voices]);
    }
    return out;
}

void expectSame (const std::vector<float>& a, const std::vector<float>& b, const char* what)
{
    ASSERT_EQ (a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k)
        ASSERT_EQ (a[k], b[k]) << what << " sample " << k;
}
} // namespace

//==============================================================================
TEST_F (OscArrays, RegisteredWithTheirPorts)
{
    struct Case
    {
        const char* cls;
        const char* descriptor;
        int audioIns;
        std::vector<const char*> controls;
    };
    const Case cases[] = {
        { "VOscFMArray", "Morvantix/Osc/A-OscFMArray", 1,
          { "Pitch", "PitchRel", "Spectrum", "Warp", "Peak", "Roll", "Fund", "FM-Depth", "Amp", "FM-Feedback" } },
        { "VOscMultiD", "Morvantix/Osc/A-OscMultiD", 0,
          { "Pitch", "PitchRel", "Spectrum", "SpecShift", "XPos", "YPos", "ZPos", "XQtz", "YQtz", "Amp" } },
    };
    for (const auto& c : cases)
    {
        VFoundation::VClass* cls = VFoundation::VClass::ClassForClassName (c.cls);
        ASSERT_NE (cls, nullptr) << c.cls;
        VFoundation::VObjectRef<VDSPNode> node;
        node.adopt (static_cast<VDSPNode*> (cls->NewInstance()));
        EXPECT_STREQ (node->GetDescriptorString(), c.descriptor);
        EXPECT_EQ (node->AudioInCount(), c.audioIns);
        EXPECT_EQ (node->AudioOutCount(), 1);
        ASSERT_EQ (node->ControlInCount(), static_cast<int> (c.controls.size()));
        for (size_t i = 0; i < c.controls.size(); ++i)
            EXPECT_EQ (node->ControlInIndex (c.controls[i]), static_cast<int> (i)) << c.controls[i];
        const SPortControlIn* amp = node->ControlInNamed ("Amp");
        EXPECT_NEAR (amp->GetValue(), std::cbrt (std::pow (10.0f, -6.0f / 20.0f)), 1e-3f);
        EXPECT_NEAR (amp->GetMax(), 1.0f, 1e-5f);
    }
}

TEST_F (OscArrays, FMArrayWithoutModulationIsTheNormalisedSumOfSines)
{
    const float rate = 48000.0f;
    for (const float pitch : { 0.0f, 3.5f })
    {
        // Peak 0 and Roll 0 give every partial level 1; the sum is divided by 8.01.
        const auto out = render<FMRig> ({ { VOscFMArray::kPitchInput, pitch }, { VOscFMArray::kPeakInput, 0.0f },
                                          { VOscFMArray::kRollInput, 0.0f }, { VOscFMArray::kFMFeedbackInput, 0.0f },
                                          { VOscFMArray::kAmpInput, 1.0f } });
        const double f0 = 440.0 * SourceMath::Exp2Cubic (pitch);
        for (size_t k = 0; k < out.size(); ++k)
        {
            double sum = 0.0;
            for (int i = 0; i < 8; ++i)
                if ((i + 1) * f0 <= rate * 0.5) // partials above half the rate are skipped
                    sum += std::sin (2.0 * M_PI * (i + 1) * f0 * static_cast<double> (k + 1) / rate);
            ASSERT_NEAR (out[k], sum / 8.01, 6e-4) << "pitch " << pitch << " sample " << k;
        }
    }
}

TEST_F (OscArrays, FMArraySpectrumRowsAndDepth)
{
    auto withSpectrum = [] (float spectrum, float depth = 0.5f) {
        return render<FMRig> ({ { VOscFMArray::kSpectrumInput, spectrum }, { VOscFMArray::kFMDepthInput, depth } });
    };
    expectSame (withSpectrum (0.125f), withSpectrum (0.0f), "0.125 selects row 0");
    expectSame (withSpectrum (0.13f), withSpectrum (0.2f), "0.13 selects row 1");
    expectSame (withSpectrum (1.0f), withSpectrum (0.9f), "1 selects row 7");
    EXPECT_NE (withSpectrum (0.13f), withSpectrum (0.0f));

    // With no ExtFM signal the depth changes nothing.
    expectSame (withSpectrum (0.3f, 0.0f), withSpectrum (0.3f, 1.0f), "FM-Depth without ExtFM");
}

TEST_F (OscArrays, LongBlocksAreProcessedInPieces)
{
    const Settings fm = { { VOscFMArray::kPitchInput, -1.0f }, { VOscFMArray::kFMFeedbackInput, 0.7f } };
    expectSame (render<FMRig> (fm, 1024, 1), render<FMRig> (fm, 512, 2), "FM array");
    const Settings pm = { { VOscMultiD::kPitchInput, -1.0f }, { VOscMultiD::kYPosInput, 0.6f }, { VOscMultiD::kZPosInput, 0.4f } };
    expectSame (render<MultiRig> (pm, 1024, 1), render<MultiRig> (pm, 512, 2), "phase-distortion array");
    const auto out = render<MultiRig> (pm, 1024, 1);
    float peak = 0.0f;
    for (size_t k = 512; k < out.size(); ++k)
        peak = std::max (peak, std::fabs (out[k]));
    EXPECT_GT (peak, 0.01f);
}

TEST_F (OscArrays, VoicesNotProcessedAreSilent)
{
    FloatEnvironment env (true);
    for (int which = 0; which < 2; ++which)
    {
        FMRig fm (4);
        MultiRig multi (4);
        VDSPNode* node = which == 0 ? static_cast<VDSPNode*> (fm.node) : static_cast<VDSPNode*> (multi.node);
        SongInfo& info = which == 0 ? fm.info : multi.info;
        float* out = node->GetAudioOutPtr (0);
        std::fill (out, out + 32 * 4, 3.0f);
        info.m_voicesToProcess = 2;
        node->ProcessBuffer (&info);
        for (int k = 0; k < 32; ++k)
        {
            EXPECT_NE (out[k * 4], 3.0f);
            ASSERT_EQ (out[k * 4 + 2], 0.0f) << which;
            ASSERT_EQ (out[k * 4 + 3], 0.0f) << which;
        }
    }
}

//==============================================================================
TEST_F (OscArrays, MultiDTablesWithoutTheDeveloperFile)
{
    VOscMultiD::MakeTables();
    for (int y = 0; y < 4; ++y)
        for (int x : { 0, 17, 31 })
        {
            const auto& op0 = VOscMultiD::partial_props[y][0][x];
            EXPECT_EQ (op0.level, 1.0f);
            EXPECT_FLOAT_EQ (op0.modDepth, 0.7f);
            EXPECT_FLOAT_EQ (op0.distortion, 0.3f + 0.25f * static_cast<float> (y));
            const auto& op1 = VOscMultiD::partial_props[y][1][x];
            EXPECT_EQ (op1.level, 3.0f);
            EXPECT_EQ (op1.ratioOffset, 2.0f);
            for (int j : { 2, 3 })
            {
                EXPECT_EQ (VOscMultiD::partial_props[y][j][x].level, 0.0f);
                EXPECT_EQ (VOscMultiD::partial_props[y][j][x].ratioOffset, 0.0f);
                EXPECT_FLOAT_EQ (VOscMultiD::partial_props[y][j][x].distortion, 0.25f * static_cast<float> (y));
            }
        }
    EXPECT_EQ (VOscMultiD::partial_tunings[1], 2.0f);
    EXPECT_EQ (VOscMultiD::PowerTable (0)[0], -1.0f);
    EXPECT_EQ (VOscMultiD::PowerTable (3)[256], 1.0f);
    EXPECT_NEAR (VOscMultiD::PowerTable (1)[64], -std::pow (0.5f, 0.8f), 1e-6f);
}

TEST_F (OscArrays, MultiDSpectrumChangesNothingAndYSnaps)
{
    expectSame (render<MultiRig> ({ { VOscMultiD::kSpectrumInput, 0.1f }, { VOscMultiD::kSpecShiftInput, 0.9f } }),
                render<MultiRig> ({ { VOscMultiD::kSpectrumInput, 0.8f }, { VOscMultiD::kSpecShiftInput, 0.2f } }),
                "Spectrum and SpecShift");
    // Row position 1.2: snapped it plays row 1 alone.
    expectSame (render<MultiRig> ({ { VOscMultiD::kYPosInput, 0.3f }, { VOscMultiD::kYQtzInput, 1.0f } }),
                render<MultiRig> ({ { VOscMultiD::kYPosInput, 0.25f } }), "snapped row");
    EXPECT_NE (render<MultiRig> ({ { VOscMultiD::kYPosInput, 0.3f } }), render<MultiRig> ({ { VOscMultiD::kYPosInput, 0.25f } }));
}

TEST_F (OscArrays, RateReducerDelaysAtFullRateAndAveragesBelow)
{
    VOscMultiD::RateReducer full;
    float previous = 0.0f;
    for (int k = 0; k < 20; ++k)
    {
        const float x = std::sin (0.7f * static_cast<float> (k));
        EXPECT_EQ (full.Tick (x, 1.0f), previous) << k;
        previous = x;
    }
    // A constant input comes out at its own value once the first periods have passed.
    VOscMultiD::RateReducer quarter;
    float y = 0.0f;
    for (int k = 0; k < 64; ++k)
        y = quarter.Tick (0.5f, 0.25f);
    EXPECT_NEAR (y, 0.5f, 1e-6f);
    // At rate 0.02 the output moves in straight lines between held values.
    VOscMultiD::RateReducer slow;
    std::vector<float> outs;
    for (int k = 0; k < 200; ++k)
        outs.push_back (slow.Tick (k < 100 ? 1.0f : -1.0f, 0.02f));
    for (int k = 152; k < 198; ++k)
        EXPECT_NEAR (outs[static_cast<size_t> (k + 1)] - outs[static_cast<size_t> (k)],
                     outs[static_cast<size_t> (k)] - outs[static_cast<size_t> (k - 1)], 1e-5f)
            << k;
}

TEST_F (OscArrays, TableReadsAreContinuousAtTheirEnds)
{
    // Negative positions read the same cycle as positions one cycle up.
    const float* table = Osc::SineTable256();
    for (const float x : { -0.5f, -3.25f, -200.75f })
        EXPECT_NEAR (Osc::SineLookup (table, x), Osc::SineLookup (table, x + 256.0f), 1e-6f) << x;
    EXPECT_NEAR (Osc::SineLookup (table, -0.5f), 0.5f * (table[255] + table[0]), 1e-7f);

    // A distorted sine at its very top reads the top of the curve, not its bottom.
    VOscMultiD::PhaseModOscProperties props {};
    props.level = 1.0f;
    props.frequencyOffset = -100.0f; // the operator stands still
    VOscMultiD::PhaseModOsc op;
    op.table = table;
    op.phase = 0.25f;
    float value = 0.0f;
    const float mod = 0.0f;
    op.TickSummingBufferedFast (&value, 1, props, 100.0f, 48000.0f, &mod, 1.0f / 48000.0f);
    EXPECT_NEAR (value, 1.0f, 0.01f);
}
