// Every tone and dynamics effect class: created by name, rendered at the
// rates the plug-in runs with random control values per block, insert-slot
// wiring and full wiring; the output stays finite and bounded.

#include "dsp/effects/EffectsToneDynamicsLibrary.h"
#include "dsp/effects/tests/EffectTestSupport.h"
#include "dsp/framework/VDSPSlotNodeState.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace VDSP;
using kavi::effects_test::EngineFloatMode;
using kavi::effects_test::LibraryFixture;

namespace
{
struct Lcg
{
    std::uint32_t state;
    float next01()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<float> (state >> 8) * (1.0f / 16777216.0f);
    }
};

struct EffectClass
{
    const char* name;
    const char* path;
    bool insert;
};
const EffectClass kClasses[] = {
    { "VEQSSLESeries", "Morvantix/FXAnalog/A-EQSSLESeries", false },
    { "VEQSSLESeriesS", "Morvantix/FXAnalog/A-EQSSLESeriesS", true },
    { "VDSPDrumDynamics", "Morvantix/FX/A-DrumDynamics", true },
    { "VCompressorUrei1176", "Morvantix/FXAnalog/A-CompUrei1176", false },
    { "VCompressorUrei1176S", "Morvantix/FXAnalog/A-CompUrei1176S", true },
    { "VCompressorFast", "Morvantix/Dyn/CorA-Compressor F", false },
    { "VCompressorFastS", "Morvantix/Dyn/CorA-Compressor FS", true },
    { "VCompressorSSLMixbus", "Morvantix/FXAnalog/A-CompSSLG", false },
    { "VCompressorSSLMixbusS", "Morvantix/FXAnalog/A-CompSSLGS", true },
    { "VFiltersSSLChan", "Morvantix/FXAnalog/A-FiltersSSLChan", false },
    { "VFiltersSSLChanS", "Morvantix/FXAnalog/A-FiltersSSLChanS", true },
    { "VEQ6FS", "Morvantix/FXAnalog/A-EQ6FS", true },
    { "VNoiseGate", "Morvantix/FX/A-NoiseGate", false },
    { "VNoiseGateS", "Morvantix/FX/A-NoiseGateS", true },
    { "VAudioShaper", "Morvantix/Shaper/A-Shaper", false },
    { "VAudioShaperS", "Morvantix/Shaper/A-ShaperS", true },
    { "VBitCrusher", "Morvantix/FX/A-BitCrusher", false },
    { "VBitCrusherS", "Morvantix/FX/A-BitCrusherS", true },
    { "VDirtyDAC", "Morvantix/FX/A-DirtyDAC", true },
    { "VEnhancer", "Morvantix/FX/A-Enhancer", true },
    { "VPitchEQ", "Morvantix/FXAnalog/A-EQ8S", true },
    { "VRingMod", "Morvantix/FX/A-RingMod", false },
    { "VRingModS", "Morvantix/FX/A-RingModS", true },
    { "VFreqShifter", "Morvantix/FX/A-FreqShifter", false },
    { "VFreqShifterS", "Morvantix/FX/A-FreqShifterS", true },
    { "VRingModAnalogS", "Morvantix/FX/A-RingModAnalogS", true },
    { "VFilterAuto", "Morvantix/FXAnalog/A-FilterAuto", false },
    { "VFilterAutoS", "Morvantix/FXAnalog/A-FilterAutoS", true },
};

class EffectStress : public LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        RegisterToneEffectClasses();
        RegisterDynamicsEffectClasses();
        RegisterUrei1176Classes();
        RegisterFastCompressorClasses();
        RegisterMixbusCompressorClasses();
        RegisterChannelFilterClasses();
        RegisterSixBandEQClasses();
        RegisterNoiseGateClasses();
        RegisterBandShaperClasses();
        RegisterBitCrusherClasses();
        RegisterDirtyDACClasses();
        RegisterEnhancerClasses();
        RegisterPitchEQClasses();
        RegisterRingModulatorClasses();
        RegisterFrequencyShifterClasses();
        RegisterNonlinearRingModulatorClasses();
        RegisterAutoFilterClasses();
    }
};

TEST_F (EffectStress, EveryClassIsRegisteredAndInTheInsertTableWhereItBelongs)
{
    for (const EffectClass& c : kClasses)
    {
        VFoundation::VClass* cls = VFoundation::VClass::ClassForClassName (c.name);
        ASSERT_NE (cls, nullptr) << c.name;
        auto* node = static_cast<VDSPNode*> (cls->NewInstance());
        ASSERT_NE (node, nullptr) << c.name;
        EXPECT_STREQ (node->GetDescriptorString(), c.path);
        auto* copy = static_cast<VDSPNode*> (node->Copy());
        ASSERT_EQ (copy->ControlInCount(), node->ControlInCount());
        for (int i = 0; i < node->ControlInCount(); ++i)
        {
            EXPECT_STREQ (copy->ControlIn (i)->GetName(), node->ControlIn (i)->GetName());
            EXPECT_EQ (copy->ControlIn (i)->GetValue(), node->ControlIn (i)->GetValue());
        }
        copy->Release();
        node->Release();

        bool listed = false;
        for (const auto& row : VDSPSlotNodeTypes::s_veNodeClasses)
            listed = listed || std::strcmp (row.m_className, c.name) == 0;
        EXPECT_EQ (listed, c.insert) << c.name;
        if (c.insert)
        {
            // A saved slot state naming the class restores it, its first control by name.
            auto* probe = static_cast<VDSPNode*> (cls->NewInstance());
            VDSPSlotNodeTypes::NodeStringState saved;
            saved.m_effectClass = c.name;
            char text[64];
            SPortControlIn* first = probe->ControlIn (0);
            const float value = first->GetMin() + 0.25f * (first->GetMax() - first->GetMin());
            first->ConvertToTextExact (value, text, sizeof (text), VDSPPortConvert::kExact);
            saved.AddParam (first->GetName(), text);
            VDSPSlotNodeTypes::NodeState state;
            state.LoadFromStringState (saved, nullptr, {}, nullptr);
            ASSERT_NE (state.GetNode(), nullptr) << c.name;
            EXPECT_STREQ (state.GetNode()->GetDescriptorString(), c.path);
            EXPECT_NEAR (state.GetParameterValue (0), first->ConvertFromTextExact (text, VDSPPortConvert::kExact), 1e-4f) << c.name;
            probe->Release();
        }
    }
}

TEST_F (EffectStress, RandomControlsStayFiniteAndBoundedAtEveryRate)
{
    constexpr int kMax = 512;
    enum Wiring
    {
        kSlot,  ///< an insert slot: the first two inputs only
        kGraph, ///< every input connected
        kPoly   ///< every input connected, four voices in rows of four
    };
    for (const EffectClass& c : kClasses)
        for (float rate : { 44100.0f, 48000.0f, 96000.0f })
            for (Wiring wiring : { kSlot, kGraph, kPoly })
            {
                SCOPED_TRACE (std::string (c.name) + " at " + std::to_string (rate) + " wiring " + std::to_string (wiring));
                const int voices = wiring == kPoly ? 4 : 1;
                SongInfo info;
                info.Initialize (0, voices, kMax, 192000.0f);
                info.SetSampleRate (rate);
                info.m_voicesToProcess = voices;
                auto* node = static_cast<VDSPNode*> (VFoundation::VClass::ClassForClassName (c.name)->NewInstance());
                node->InitializeSongInfo (&info, wiring == kPoly ? VDSPNode::kNodePoly : VDSPNode::kNodeMono);
                const size_t size = static_cast<size_t> (kMax * voices);
                std::vector<std::vector<float>> ins (static_cast<size_t> (node->AudioInCount()), std::vector<float> (size));
                std::vector<std::vector<float>> outs (static_cast<size_t> (node->AudioOutCount()), std::vector<float> (size));
                const int wired = wiring == kSlot ? 2 : node->AudioInCount();
                for (int i = 0; i < wired && i < node->AudioInCount(); ++i)
                    node->SetAudioInP (i, ins[static_cast<size_t> (i)].data());
                for (int o = 0; o < node->AudioOutCount(); ++o)
                    node->SetAudioOutP (o, outs[static_cast<size_t> (o)].data());

                Lcg rng { 12345u + static_cast<std::uint32_t> (rate) };
                for (int block = 0; block < 200; ++block)
                {
                    const int n = 1 + static_cast<int> (rng.next01() * (kMax - 1));
                    info.SetBlockLength (n, true);
                    for (int i = 0; i < node->ControlInCount(); ++i)
                        node->ControlIn (i)->SetValue01 (rng.next01());
                    for (auto& in : ins)
                        for (int s = 0; s < n * voices; ++s)
                            in[static_cast<size_t> (s)] = 2.0f * rng.next01() - 1.0f;
                    {
                        EngineFloatMode mode;
                        node->ProcessBuffer (&info);
                    }
                    for (auto& out : outs)
                        for (int s = 0; s < n * voices; ++s)
                        {
                            const float y = out[static_cast<size_t> (s)];
                            ASSERT_TRUE (std::isfinite (y)) << "block " << block << " sample " << s;
                            ASSERT_LT (std::fabs (y), 1e5f) << "block " << block << " sample " << s;
                        }
                }
                node->Release();
            }
}
} // namespace
