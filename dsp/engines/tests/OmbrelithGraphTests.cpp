#include "dsp/engines/DSPRootOmbrelith.h"
#include "dsp/voices/DSPRootFactory.h"
#include "dsp/engines/OmbrelithTables.h"
#include "dsp/engines/tests/PolyToMonoTestSupport.h"
#include "dsp/framework/IDSPRoot.h"
#include "dsp/framework/SongInfo.h"
#include "dsp/framework/VDSPLibrary.h"
#include "dsp/voices/ITransmod.h"
#include "dsp/voices/MathopsKernels.h"
#include "dsp/voices/VMidiInRoot.h"
#include "foundation/VFoundationLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include <xmmintrin.h>

using namespace VDSP;
using namespace VDSP::Ombrelith;

namespace
{
constexpr int kBlock = 32;

/** The engine's floating-point mode for a block: flush-to-zero,
    denormals-are-zero, rounding toward minus infinity. */
class EngineMode
{
public:
    EngineMode() : m_csr (_mm_getcsr()), m_round (std::fegetround())
    {
        std::fesetround (FE_DOWNWARD);
        _mm_setcsr (_mm_getcsr() | 0x8040u);
    }
    ~EngineMode()
    {
        _mm_setcsr (m_csr);
        std::fesetround (m_round);
    }

private:
    unsigned m_csr;
    int m_round;
};

/** A root of the graph, set up as the engine adaptor sets a part up. */
struct Rig
{
    explicit Rig (int level, int maxVoices = 4) : root (NewOmbrelithRootAtLevel (level))
    {
        SongInfo* info = root->GetSongInfo();
        info->Initialize (0, maxVoices, 64, 96000.0f);
        info->SetSampleRate (48000.0f);
        info->SetBlockLength (kBlock, true);
        root->SetModFramework (true);
        root->InitializeSongInfo();
        root->PrepareForStreaming();
        root->SetUnisonCount (1);
        root->SetVoiceCount (maxVoices);
        root->SetAudioOutPtr (0, right);
        root->SetAudioOutPtr (1, left);
    }

    DSPGraphStaticOmbrelith& graph() { return static_cast<DSPGraphStaticOmbrelith&> (*root->GetGraph()); }
    VDSPNode* node (int i) { return graph().m_activeNodes[i].node; }
    int param (const char* name) { return root->GetParameterIndexForName (name); }

    /** Sets a parameter by its value text. */
    void set (const char* name, const char* text)
    {
        const int i = param (name);
        ASSERT_GE (i, 0) << name;
        root->SetParameter (i, root->GetControlInPort (i)->ConvertFromText01 (text));
    }

    /** A MIDI note-on on channel 1, taken at the next block. */
    void note (int key)
    {
        const unsigned char m[3] = { 0x90, static_cast<unsigned char> (key), 100 };
        root->GetMidiInRoot()->SetMidi (m, 0, 0);
    }

    /** A sustained, open voice: wave oscillator into an open filter, full sustain. */
    void voiceSettings()
    {
        set ("MixWaveLevel", "0.0 dB");
        set ("MixSamLevel", "-oo dB");
        set ("AmpS", "100 %");
        set ("AmpA", "2.50 ms");
        set ("Amp", "0.0 dB");
        set ("Level", "0.0 dB");
        set ("Cutoff", "+72.00 st");
        set ("Pan", "0.5");
    }

    /** Renders count blocks, appending both outputs. */
    void render (int count, std::vector<float>& out)
    {
        EngineMode mode;
        for (int b = 0; b < count; ++b)
        {
            root->ProcessNodes();
            busiest = std::max (busiest, root->GetSongInfo()->m_voicesToProcess);
            out.insert (out.end(), right, right + kBlock);
            out.insert (out.end(), left, left + kBlock);
        }
    }

    std::unique_ptr<IDSPRoot> root;
    int busiest = 0; ///< the most voices any rendered block processed
    alignas (64) float left[64] = {};
    alignas (64) float right[64] = {};
};

class OmbrelithGraph : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VFoundation::InitializeLibrary();
        ConvertHelpers::InitializeClass();
        VDSP::InitializeLibrary();
    }

    void TearDown() override
    {
        VDSP::UninitializeLibrary();
        ConvertHelpers::UninitializeClass();
        while (VFoundation::LibraryInitCount() > 0)
            VFoundation::UninitializeLibrary (true, true, true);
    }
};

std::vector<std::string> choiceTexts (SPortControlIn* port)
{
    std::vector<std::string> texts;
    char buf[64];
    const int count = static_cast<int> (std::lround (port->GetMax() - port->GetMin())) + 1;
    for (int i = 0; i < count; ++i)
    {
        port->ConvertToText (port->GetMin() + static_cast<float> (i), buf, sizeof (buf));
        texts.emplace_back (buf);
    }
    return texts;
}
} // namespace

TEST_F (OmbrelithGraph, RootFactoriesBuildItByName)
{
    EXPECT_TRUE (RegisterOmbrelithEngine());
    for (int level = 1; level <= 4; ++level)
    {
        std::unique_ptr<IDSPRoot> root (DSPRootFactory::NewDSPRoot (kOmbrelithEngine, level));
        ASSERT_NE (root, nullptr) << "level " << level;
        int params = 0, outs = 0, ins = 0, audioOuts = 0;
        root->GetPortCount (params, outs, ins, audioOuts);
        EXPECT_EQ (params, 171);
    }
    EXPECT_EQ (DSPRootFactory::NewDSPRoot (kOmbrelithEngine, 0), nullptr);
    EXPECT_EQ (DSPRootFactory::NewDSPRoot ("ombrelith", 2), nullptr);
    EXPECT_FALSE (DSPRootFactory::AddEngine (kOmbrelithEngine, &NewOmbrelithRootAtLevel)); // the first stays
}

TEST_F (OmbrelithGraph, ConstructionFollowsTheTables)
{
    EXPECT_EQ (NewOmbrelithRootAtLevel (0), nullptr);
    EXPECT_EQ (NewOmbrelithRootAtLevel (5), nullptr);
    EXPECT_EQ (NewOmbrelithRoot (nullptr), nullptr);
    std::unique_ptr<IDSPRoot> root (NewOmbrelithRootAtLevel (2));
    ASSERT_NE (root, nullptr);
    int params = 0, outs = 0, ins = 0, audioOuts = 0;
    root->GetPortCount (params, outs, ins, audioOuts);
    EXPECT_EQ (params, 171);
    EXPECT_EQ (outs, 23);
    EXPECT_EQ (ins, 2);
    EXPECT_EQ (audioOuts, 2);
    EXPECT_EQ (root->GetTransmod()->GetModCount(), 16);

    auto& g = static_cast<DSPGraphStaticOmbrelith&> (*root->GetGraph());
    for (int i = 0; i < kNodeCount; ++i)
        EXPECT_STREQ (g.m_activeNodes[i].name, kNodes[i].name);

    // Every record finds its port where the node classes put it.
    for (int i = 0; i < kParamCount; ++i)
    {
        const auto& r = g.m_paramIns[i];
        const ParamRow& row = kParams[i];
        EXPECT_STREQ (r.name, row.name);
        EXPECT_EQ (r.voiceValues, nullptr);
        EXPECT_FALSE (r.hasMod);
        for (float d : r.depth)
            EXPECT_EQ (d, 0.0f);
        if (row.node == kNoNode)
        {
            EXPECT_EQ (r.port, nullptr) << row.name;
            EXPECT_EQ (r.value, 0.0f);
            EXPECT_EQ (r.value01, 0.0f);
            continue;
        }
        ASSERT_NE (r.port, nullptr) << row.name;
        EXPECT_EQ (r.node, g.m_activeNodes[row.node].node) << row.name;
        EXPECT_EQ (r.portIndex, row.portIndex) << row.name;
        EXPECT_EQ (r.value, r.port->GetValue()) << row.name;
    }
    for (int i = 0; i < kParamOutCount; ++i)
    {
        const auto& o = g.m_paramOuts[i];
        ASSERT_NE (o.port, nullptr) << kParamOuts[i].name;
        EXPECT_EQ (o.portIndex, kParamOuts[i].portIndex) << kParamOuts[i].name;
        EXPECT_EQ (o.node, g.m_activeNodes[kParamOuts[i].node].node);
    }

    // Lookups by name: exact, case included; equal names give the first node.
    for (int i = 0; i < kParamCount; ++i)
        EXPECT_EQ (root->GetParameterIndexForName (kParams[i].name), i);
    EXPECT_EQ (root->GetParameterIndexForName ("cutoff"), -1);
    EXPECT_EQ (root->GetParameterIndexForName ("Nothing"), -1);
    EXPECT_EQ (g.NodeNamed ("C-Switch4"), g.m_activeNodes[12].node);
    EXPECT_EQ (g.NodeNamed ("C-Const"), g.m_activeNodes[3].node);
    EXPECT_EQ (g.NodeNamed ("A-PolyToMono"), g.m_activeNodes[25].node);
    EXPECT_EQ (g.NodeNamed ("VMidiInRoot"), root->GetMidiInRoot());
    EXPECT_EQ (g.NodeNamed ("c-switch4"), nullptr);
}

TEST_F (OmbrelithGraph, InitializeSetsRangesNamesAndConnections)
{
    Rig rig (2);
    auto& g = rig.graph();

    // Switch positions take the new input names.
    const std::vector<std::string> lfoGate = { "Poly", "Song", "Arp", "In4", "In5", "In6", "In7" };
    EXPECT_EQ (choiceTexts (rig.root->GetControlInPort (rig.param ("LfoGate"))), lfoGate);
    const std::vector<std::string> gates = { "Poly", "Arp", "Lfo", "Sub" };
    for (const char* name : { "SampGateMode", "AmpEnvGate", "RampGate", "ModEnvGate" })
        EXPECT_EQ (choiceTexts (rig.root->GetControlInPort (rig.param (name))), gates) << name;
    for (const RenameRow& row : kRenames)
        EXPECT_STREQ (rig.node (row.node)->ControlIn (row.input)->GetName(), row.to);

    // Equal range texts keep the range apart.
    SPortControlIn* ampLin = rig.node (kAmpPan)->ControlInNamed ("AmpLin");
    EXPECT_EQ (ampLin->GetValue(), 1.0f);
    EXPECT_EQ (ampLin->GetMin(), 0.0f);
    EXPECT_EQ (ampLin->GetMax(), 1.0f);

    for (const ControlLinkRow& row : kControlLinks)
    {
        VDSPNode* target = row.target == kMidiIn ? static_cast<VDSPNode*> (rig.root->GetMidiInRoot()) : rig.node (row.target);
        EXPECT_STREQ (target->ControlIn (row.input)->GetName(), row.inputName);
        EXPECT_STREQ (rig.node (row.source)->ControlOut (row.output)->GetName(), row.outputName);
        EXPECT_EQ (target->ControlIn (row.input)->GetConnection(), rig.node (row.source)->ControlOutValues (row.output))
            << kNodes[row.target].name << " input " << row.input;
    }
    for (int i = 0; i < kNodeCount; ++i)
        EXPECT_STREQ (rig.node (i)->GetDisplayName()->CString(), kNodes[i].name);

    // One 64-byte aligned row of 32 floats per parameter; portless records
    // get their row and no connection.
    const float* rows = g.parameterValues.Data();
    EXPECT_EQ (g.parameterValues.Count(), kValueArrayFloats);
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (rows) % 64, 0u);
    for (int i = 0; i < kParamCount; ++i)
    {
        const auto& r = g.m_paramIns[i];
        EXPECT_EQ (r.voiceValues, rows + kValueRowFloats * i);
        if (r.port != nullptr)
        {
            EXPECT_EQ (r.port->GetConnection(), r.voiceValues) << r.name;
        }
    }
    for (int i = 136; i <= 143; ++i)
        EXPECT_EQ (g.m_paramIns[i].port, nullptr);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ (g.m_paramIns[k].port, rig.root->GetMidiInRoot()->ControlIn (VMidiInRoot::kPerf1 + k));
    EXPECT_EQ (rig.root->GetTransmod()->GetModSourceCount(), VMidiInRoot::kBuiltInSourceCount + 23);
}

// A second set-up (a new sample rate) finds the switch choices by their new
// texts and leaves the same ranges; everything else repeats too.
TEST_F (OmbrelithGraph, SecondInitializeKeepsRangesAndRows)
{
    Rig rig (2);
    auto& g = rig.graph();
    struct Range
    {
        float value, min, max;
    };
    auto ranges = [&] {
        std::vector<Range> out;
        for (const SwitchRangeRow& row : kSwitchRanges)
        {
            SPortControlIn* p = rig.node (row.node)->ControlIn (0);
            out.push_back ({ p->GetValue(), p->GetMin(), p->GetMax() });
        }
        return out;
    };
    const std::vector<Range> first = ranges();
    EXPECT_EQ (first[0].max - first[0].min, 6.0f);
    EXPECT_EQ (first[1].max - first[1].min, 3.0f);
    const float* rows = g.parameterValues.Data();

    rig.root->GetSongInfo()->SetSampleRate (44100.0f);
    rig.root->InitializeSongInfo();
    rig.root->PrepareForStreaming();
    const std::vector<Range> second = ranges();
    ASSERT_EQ (first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i)
    {
        EXPECT_EQ (first[i].min, second[i].min) << i;
        EXPECT_EQ (first[i].max, second[i].max) << i;
    }
    EXPECT_EQ (g.parameterValues.Data(), rows);
    for (const RenameRow& row : kRenames)
        EXPECT_STREQ (rig.node (row.node)->ControlIn (row.input)->GetName(), row.to);
    EXPECT_EQ (rig.node (kAmpEnv)->ControlIn (0)->GetConnection(), rig.node (kAmpEnvGateSwitch)->ControlOutValues (0));
}

TEST_F (OmbrelithGraph, AudioWiringAndCurveFrames)
{
    Rig rig (2);
    auto checkAudio = [&] {
        for (const AudioLinkRow& row : kAudioLinks)
        {
            VDSPNode* target = rig.node (row.target);
            VDSPNode* source = rig.node (row.source);
            const SPortAudioIn* in = nullptr;
            float* buffer = nullptr;
            for (int i = 0; i < target->AudioInCount(); ++i)
                if (std::strcmp (target->AudioIn (i)->GetName(), row.input) == 0)
                    in = target->AudioIn (i);
            for (int o = 0; o < source->AudioOutCount(); ++o)
                if (std::strcmp (source->AudioOut (o)->GetName(), row.output) == 0)
                    buffer = source->GetAudioOutPtr (o);
            ASSERT_NE (in, nullptr) << row.input;
            ASSERT_NE (buffer, nullptr) << row.output;
            EXPECT_EQ (in->m_input, buffer) << kNodes[row.target].name << " " << row.input;
        }
    };
    checkAudio();
    rig.root->PrepareForStreaming();
    checkAudio();

    // The amplifier's third and fourth inputs stay unconnected.
    EXPECT_EQ (rig.node (kAmpPan)->AudioIn (2)->m_input, nullptr);
    EXPECT_EQ (rig.node (kAmpPan)->AudioIn (3)->m_input, nullptr);
    EXPECT_EQ (rig.root->GetAudioOut (0), rig.node (kSumR)->GetAudioOutPtr (0));
    EXPECT_EQ (rig.root->GetAudioOut (1), rig.node (kSumL)->GetAudioOutPtr (0));
    EXPECT_EQ (rig.root->GetAudioIn (0), nullptr);

    ITransmod* matrix = rig.root->GetTransmod();
    for (int k = 0; k < 5; ++k)
    {
        matrix->SetAuxModSourceIndex (kCurveAuxFirst + k, 48 + k % 2);
        auto* curve = dynamic_cast<VControlCurveSpline*> (rig.node (kCurve1 + k));
        ASSERT_NE (curve, nullptr);
    }
    rig.root->SetModSources();
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ (dynamic_cast<VControlCurveSpline*> (rig.node (kCurve1 + k))->GetAuxInput(),
                   matrix->GetModAuxFrame (kCurveAuxFirst + k));
}

// A part asked for more voices than the rows hold plays four at most; a block
// context whose voices do not match the rows keeps the graph silent instead
// of misreading them.
TEST_F (OmbrelithGraph, VoicesNeverExceedTheRows)
{
    {
        Rig rig (2);
        rig.voiceSettings();
        rig.root->SetVoiceCount (8);
        EXPECT_EQ (rig.root->GetSongInfo()->m_voiceCount, 4);
        for (int key = 60; key < 66; ++key)
            rig.note (key);
        EngineMode mode;
        for (int b = 0; b < 8; ++b)
        {
            rig.root->ProcessNodes();
            EXPECT_LE (rig.root->GetSongInfo()->m_voicesToProcess, 4);
        }
    }
    for (int maxVoices : { 8, 2 })
    {
        Rig rig (2, maxVoices);
        EXPECT_FALSE (rig.graph().m_fits);
        rig.voiceSettings();
        rig.note (60);
        std::vector<float> out;
        std::fill (std::begin (rig.left), std::end (rig.left), 1.0f);
        rig.render (4, out);
        for (float x : out)
            EXPECT_EQ (x, 0.0f);
    }
}

// The switches choose once per block from voice 0's value, rounding halves
// up; values past the range clamp at the last input ("C-Switch8" at its
// tenth, beyond its seven named positions).
TEST_F (OmbrelithGraph, SwitchesChooseFromVoiceZero)
{
    Rig rig (2);
    auto& g = rig.graph();
    auto choose = [&] (int node, const char* param, float voice0, float others) {
        VDSPNode* sw = rig.node (node);
        for (int i = 1; i < sw->ControlInCount(); ++i)
            sw->ControlIn (i)->SetValue (10.0f * static_cast<float> (i));
        auto& r = g.m_paramIns[rig.param (param)];
        r.voiceValues[0] = voice0;
        for (int v = 1; v < kStride; ++v)
            r.voiceValues[v] = others;
        EngineMode mode;
        rig.root->ProcessNodes();
        // The input whose value every lane carries, each with its own
        // element of that input's row.
        for (int i = 1; i < sw->ControlInCount(); ++i)
        {
            bool all = true;
            for (int v = 0; v < kStride; ++v)
                all = all && sw->ControlOutValues (0)[v] == sw->ControlIn (i)->GetVoiceValue (v);
            if (all)
                return i;
        }
        return -1;
    };
    struct Case
    {
        float value;
        int input;
    };
    for (const Case c : { Case { 0.49f, 1 }, Case { 0.5f, 2 }, Case { 1.0f, 2 }, Case { 2.5f, 4 }, Case { 7.0f, 4 },
                          Case { -3.0f, 1 }, Case { 3.0f, 4 } })
        EXPECT_EQ (choose (kSampGateSwitch, "SampGateMode", c.value, 0.0f), c.input) << c.value;
    EXPECT_EQ (choose (kAmpEnvGateSwitch, "AmpEnvGate", 1.0f, 3.0f), 2);
    for (const Case c : { Case { 8.6f, 10 }, Case { 40.0f, 10 }, Case { 6.0f, 7 }, Case { 1.0f, 2 } })
        EXPECT_EQ (choose (kSwitch8, "LfoGate", c.value, 0.0f), c.input) << c.value;
}

// Pan 0 sends everything to output 0 ("R"), pan 1 to output 1 ("L").
TEST_F (OmbrelithGraph, PanPicksTheOutput)
{
    for (const float pan : { 0.0f, 1.0f })
    {
        Rig rig (2);
        rig.voiceSettings();
        rig.root->SetParameter (rig.param ("Pan"), pan);
        rig.note (60);
        float peakR = 0.0f, peakL = 0.0f;
        EngineMode mode;
        for (int b = 0; b < 12; ++b)
        {
            rig.root->ProcessNodes();
            for (int k = 0; k < kBlock; ++k)
            {
                peakR = std::max (peakR, std::fabs (rig.right[k]));
                peakL = std::max (peakL, std::fabs (rig.left[k]));
            }
        }
        if (pan == 0.0f)
        {
            EXPECT_GT (peakR, 1e-3f);
            EXPECT_EQ (peakL, 0.0f);
        }
        else
        {
            EXPECT_GT (peakL, 1e-3f);
            EXPECT_EQ (peakR, 0.0f);
        }
    }
}

// A lone voice whose activity level has fallen below 1e-6 gives silence on
// both outputs, and the amplifier keeps its gains for that block.
TEST_F (OmbrelithGraph, SilentLoneVoiceGivesSilence)
{
    Rig rig (2);
    rig.voiceSettings();
    rig.note (60);
    std::vector<float> out;
    rig.render (10, out);
    ASSERT_EQ (rig.root->GetSongInfo()->m_voicesToProcess, 1);
    const auto& amp = rig.graph().m_ampPan.Voices()[0];
    const float gains[3] = { amp.gainA, amp.gainB, amp.post };
    ASSERT_GT (gains[0], 0.0f);

    rig.root->GetSongInfo()->m_voiceLevels[0] = 1e-7f;
    std::fill (std::begin (rig.left), std::end (rig.left), 1.0f);
    std::fill (std::begin (rig.right), std::end (rig.right), 1.0f);
    out.clear();
    rig.render (1, out);
    for (float x : out)
        EXPECT_EQ (x, 0.0f);
    EXPECT_EQ (amp.gainA, gains[0]);
    EXPECT_EQ (amp.gainB, gains[1]);
    EXPECT_EQ (amp.post, gains[2]);
}

// A note renders finite, non-silent audio at every level this processor
// runs, with one voice (bucket 1) and with three (bucket 4). The levels agree
// with SSE4.1: exactly at AVX; within a small bound at SSE2, whose voice sums
// add the lanes in another order, and at the FMA level, whose workers fuse
// some multiply-adds.
TEST_F (OmbrelithGraph, NotesRenderAtEveryLevel)
{
    auto play = [] (int level, int notes) {
        Rig rig (level);
        rig.voiceSettings();
        for (int k = 0; k < notes; ++k)
            rig.note (48 + 7 * k);
        std::vector<float> out;
        rig.render (24, out);
        EXPECT_EQ (rig.busiest, notes);
        return out;
    };
    int compared = 0;
    for (int notes : { 1, 3 })
    {
        const std::vector<float> reference = play (2, notes);
        float peak = 0.0f;
        for (float x : reference)
        {
            ASSERT_TRUE (std::isfinite (x));
            peak = std::max (peak, std::fabs (x));
        }
        EXPECT_GT (peak, 1e-3f) << notes << " notes";
        for (int level : { 1, 3, 4 })
        {
            if (! VDSP::ProcessorRunsMathopsLevel (level))
                continue;
            ++compared;
            const std::vector<float> other = play (level, notes);
            ASSERT_EQ (other.size(), reference.size());
            float worst = 0.0f;
            for (size_t i = 0; i < other.size(); ++i)
                worst = std::max (worst, std::fabs (other[i] - reference[i]));
            if (level == 1)
                EXPECT_LE (worst, 1e-6f * std::max (1.0f, peak)) << notes << " notes";
            else if (level == 4)
                EXPECT_LE (worst, 1e-4f * std::max (1.0f, peak)) << notes << " notes";
            else
                EXPECT_EQ (worst, 0.0f) << "level " << level << ", " << notes << " notes";
        }
    }
    RecordProperty ("levelsCompared", compared);
}

// "WavePitch" shifts the wave oscillator from the MIDI-in root's reference
// frequency (the part's "Tune" times 0.594603539, middle C for 440 Hz); its
// first unison slot runs at its ratio plus one, twice that frequency. Rising
// zero crossings of the sine count the periods.
TEST_F (OmbrelithGraph, WavePitchSetsTheFrequency)
{
    for (const char* pitch : { "0.00 st", "+12.00 st" })
    {
        Rig rig (2);
        rig.voiceSettings();
        rig.set ("WavePitch", pitch);
        rig.set ("WaveShape", "Sin");
        rig.set ("MixNoiseLevel", "-oo dB");
        rig.set ("MixSubLevel", "-oo dB");
        rig.set ("FmDepth", "0%");
        rig.set ("RmDepth", "0%");
        rig.note (60);
        std::vector<float> out;
        rig.render (150, out);
        int crossings = 0;
        int samples = 0;
        for (size_t b = 10; b < out.size() / (2 * kBlock); ++b)
            for (int k = 0; k < kBlock; ++k, ++samples)
            {
                const size_t at = b * 2 * kBlock + static_cast<size_t> (k);
                const float previous = k > 0 ? out[at - 1] : out[at - kBlock - 1];
                crossings += previous < 0.0f && out[at] >= 0.0f ? 1 : 0;
            }
        const float hz = static_cast<float> (crossings) * 48000.0f / static_cast<float> (samples);
        const float expected = 2.0f * 440.0f * 0.594603539f * (std::strcmp (pitch, "0.00 st") == 0 ? 1.0f : 2.0f);
        EXPECT_NEAR (hz, expected, 0.02f * expected) << pitch;
    }
}

// The voice sums: the level's lane order, gain weights, the activity levels,
// and at bucket 1 only voice 0's lane.
TEST_F (OmbrelithGraph, VoiceSumming)
{
    using Run = void (*) (VAudioPolyToMono*, const SongInfo*, bool);
    const Run runs[4] = { &kavi::test::RunPolyToMono_SSE2, &kavi::test::RunPolyToMono_SSE4,
                          &kavi::test::RunPolyToMono_AVX, &kavi::test::RunPolyToMono_FMA };
    for (int level = 1; level <= 4; ++level)
    {
        if (! VDSP::ProcessorRunsMathopsLevel (level))
            continue;
        SongInfo info;
        info.Initialize (0, 4, 64, 96000.0f);
        info.SetSampleRate (48000.0f);
        info.SetBlockLength (8, true);
        info.SetVoiceCount (3);
        VAudioPolyToMono node;
        node.VDSPNode::InitializeSongInfo (&info, VDSPNode::kNodePoly);
        alignas (64) float in[64 * 4] = {};
        node.SetAudioInP (0, in);
        for (int k = 0; k < 8; ++k)
        {
            in[4 * k + 0] = 1.0f;
            in[4 * k + 1] = 2.0f;
            in[4 * k + 2] = 1e-3f;
            in[4 * k + 3] = 4.0f;
        }
        const float gains[4] = { 1.0f, 1.0f, 0.0f, 1.0f };
        for (int v = 0; v < 4; ++v)
        {
            info.m_voiceActivity[v] = gains[v];
            info.m_voiceLevels[v] = 0.5f;
        }
        runs[level - 1](&node, &info, false);
        const float* out = node.GetAudioOutPtr (0);
        EXPECT_EQ (out[0], 7.0f) << "level " << level;
        EXPECT_EQ (node.Accumulator()[1], 16.0f);
        EXPECT_EQ (node.Accumulator()[2], 0.0f);
        const float decayed = 0.5f * info.m_levelDecay;
        EXPECT_EQ (info.m_voiceLevels[0], decayed + info.m_levelGain);
        EXPECT_EQ (info.m_voiceLevels[1], decayed + info.m_levelGain);
        EXPECT_EQ (info.m_voiceLevels[2], decayed);  // weighted to nothing
        EXPECT_EQ (info.m_voiceLevels[3], decayed);  // at or above the voice count

        // Bucket 1: lanes 1 to 3 hold an earlier block's audio and stay out.
        for (int v = 0; v < 4; ++v)
            info.m_voiceLevels[v] = 0.5f;
        runs[level - 1](&node, &info, true);
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ (out[k], 1.0f);
        EXPECT_EQ (info.m_voiceLevels[0], decayed + info.m_levelGain);
        EXPECT_EQ (info.m_voiceLevels[1], 0.5f);

        // SSE2 adds the lanes one after another, the other levels in pairs.
        for (int v = 0; v < 4; ++v)
            info.m_voiceActivity[v] = 1.0f;
        const float lanes[4] = { 1e8f, 1.0f, -1e8f, 1.0f };
        std::copy (lanes, lanes + 4, in);
        runs[level - 1](&node, &info, false);
        EXPECT_EQ (out[0], level == 1 ? 1.0f : 0.0f) << "level " << level;

        // The same order on every frame, four frames at a time and the
        // frames left over (7 = 4 + 3): each frame's lanes placed so that
        // the order shows.
        info.SetBlockLength (7, true);
        const float orders[4][4] = { { 1e8f, 1.0f, -1e8f, 1.0f },
                                     { 1.0f, 1e8f, 1.0f, -1e8f },
                                     { -1e8f, 1e8f, 1.0f, 1.0f },
                                     { 1.0f, 1.0f, 1e8f, -1e8f } };
        for (int k = 0; k < 7; ++k)
            std::copy (orders[k % 4], orders[k % 4] + 4, in + 4 * k);
        runs[level - 1](&node, &info, false);
        for (int k = 0; k < 7; ++k)
        {
            const float* x = orders[k % 4];
            const float expected = level == 1 ? ((x[0] + x[1]) + x[2]) + x[3] : (x[0] + x[1]) + (x[2] + x[3]);
            EXPECT_EQ (out[k], expected) << "level " << level << ", frame " << k;
        }
        info.SetBlockLength (8, true);
        for (int v = 0; v < 4; ++v)
            info.m_voiceLevels[v] = 0.5f;

        // An empty block only decays the levels.
        info.SetBlockLength (0, false);
        runs[level - 1](&node, &info, false);
        EXPECT_EQ (node.Accumulator()[0], 0.0f);
        EXPECT_EQ (info.m_voiceLevels[1], 0.5f * info.m_levelDecay);
    }
}
