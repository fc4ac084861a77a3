// The MIDI-in root: ports and sources, MIDI routing (mono and per-channel),
// per-note voices, glide and gate decisions, keyzones, tuning, the global
// sources over blocks and the keyzone node state.

#include "dsp/voices/VMidiInRoot.h"

#include "dsp/framework/VDSPLibrary.h"
#include "foundation/VFoundationLibrary.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>

using namespace VDSP;
using Root = VMidiInRoot;

namespace
{
class MidiInRoot : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VFoundation::InitializeLibrary();
        VDSP::ConvertHelpers::InitializeClass();
        makeRoot (8, 48000.0f, 32, false);
    }

    void TearDown() override
    {
        if (root != nullptr)
            root->Release();
        VDSP::ConvertHelpers::UninitializeClass();
        VDSP::DestroyConvertorList();
        while (VFoundation::LibraryInitCount() > 0)
            VFoundation::UninitializeLibrary (true, true, true);
    }

    /** A root over `voices` voices; the allocator may use all of them. */
    void makeRoot (int voices, float rate, int blockLength, bool perNote)
    {
        if (root != nullptr)
            root->Release();
        info.Initialize (1, voices, 64, 192000.0f);
        info.SetSampleRate (rate);
        info.SetBlockLength (blockLength, true);
        info.SetUnisonCount (1);
        info.SetVoiceCount (voices);
        root = new Root();
        Root::EngineFlags flags; // the drum synth's flags, with per-note mode as asked
        const bool drum[7] = { perNote, true, false, false, true, true, false };
        std::copy (std::begin (drum), std::end (drum), flags.m_flags);
        root->SetEngineFlags (flags);
        root->InitializeSongInfo (&info, VDSPNode::kNodePoly);
        root->GetVoicePool().SetVoiceCount (voices);
    }

    void midi (int status, int d1, int d2)
    {
        const unsigned char m[3] = { static_cast<unsigned char> (status), static_cast<unsigned char> (d1),
                                     static_cast<unsigned char> (d2) };
        root->SetMidi (m, 0, 0);
    }

    void block()
    {
        root->ProcessBuffer (&info);
        root->ProcessMonoPost (&info);
    }

    int slotOf (int channel, int key) const
    {
        int position = 0;
        return root->GetVoicePool().FindVoice (channel, key, -1, position);
    }

    float src (int voice, int source) const { return *root->GetModSourcePtr (voice, source); }
    Root::Voice& voice (int i) { return *root->GetVoice (i); }
    void setInput (int input, float value) { root->m_in[input].SetValue (value); }

    SongInfo info;
    Root* root = nullptr;
};

TEST_F (MidiInRoot, ClassPortsAndChoiceLists)
{
    EXPECT_STREQ (Root::TheClass()->Name(), "VMidiInRoot");
    EXPECT_STREQ (Root::TheClass()->Parent()->Name(), "VDSPNode");
    EXPECT_EQ (root->Flags(), 6);
    EXPECT_EQ (root->ControlInCount(), 41);
    EXPECT_EQ (root->ControlOutCount(), 99);
    EXPECT_EQ (root->AudioInCount() + root->AudioOutCount(), 0);

    EXPECT_EQ (root->ControlInIndex ("Tune"), 0);
    EXPECT_EQ (root->ControlInIndex ("tune"), -1);
    EXPECT_EQ (root->ControlInIndex ("Perf3"), 40);
    EXPECT_EQ (root->ControlInIndex ("Maths4Scale2"), 33);
    EXPECT_EQ (root->ControlOutIndex ("VMRand2+"), 98);
    EXPECT_EQ (root->ControlOutIndex ("MnBend\xC2\xB1"), 10);

    EXPECT_NEAR (root->m_in[Root::kTune].GetValue(), 440.0f, 1e-3f);
    EXPECT_FLOAT_EQ (root->m_in[Root::kBendDn].GetMin(), 0.0f);
    EXPECT_LT (root->m_in[Root::kBendDn].GetMax(), 0.0f);
    EXPECT_EQ (root->m_in[Root::kGlideMode].EnumCount(), 4);
    EXPECT_EQ (root->m_in[Root::kPriority].EnumCount(), 6);
    EXPECT_EQ (root->m_in[Root::kMaths1Mode + 9].EnumCount(), 14);
    EXPECT_STREQ (Root::ConvertMathsMode::GetConvertor()->Item (10), "Quantize A by 2p6B");
    EXPECT_EQ (Root::ConvertGlide::GetConvertor(), Root::ConvertGlide::GetConvertor());
    EXPECT_STREQ (Root::ConvertPriority::TheClass()->Name(), "VMidiInRoot::ConvertPriority");

    // The constants are in place once the stream is prepared.
    const float constants[] = { 0.0f, 0.1f, 0.5f, 1.0f, 2.0f, 10.0f, -1.0f };
    block();
    for (int i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ (src (3, i), constants[i]);
}

TEST_F (MidiInRoot, SourceLookupByName)
{
    root->SetOutPortCount (2);
    root->SetOutPortName (0, "Cutoff+");
    root->SetOutPortName (1, "Mod+"); // outputs win over built-in names
    const struct
    {
        const char* name;
        int index;
    } cases[] = {
        { "CC1", 1 }, { "CC", 0 }, { "cc 12", 12 }, { "CC128", -1 }, { "CC-1", -1 }, { "mnbend", 10 }, { "PitchBend", 10 },
        { "ChannelPressure", 12 }, { "MNPRESS", 12 }, { "ModUni", 100 }, { "Mod", -1 }, { "breathUni", 8 },
        { "phase1\xC2\xB1", 19 }, { "cutoffUni", 99 }, { "VMRand2+", 98 }, { "", -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (root->GetModSourceIndexForName (c.name), c.index) << c.name;

    root->SetOutPortCount (0);
    EXPECT_EQ (root->GetModSourceIndexForName ("ModUni"), 7);
    EXPECT_EQ (root->GetModSourceIndexForName (std::string (200, 'x').append ("Uni").c_str()), -1);
    EXPECT_EQ (root->GetModSourceCount(), 99);

    char text[64] = "keep";
    root->GetModSourceNameForIndex (99, text, 63, false);
    EXPECT_STREQ (text, "");
    root->GetModSourceNameForIndex (37, text, 63, false);
    root->GetModSourceNameForIndex (35, text, 3, true);
    EXPECT_STREQ (text, "Pitch\xC2\xB1OnV");
}

TEST_F (MidiInRoot, SourcePointersFollowTheBanks)
{
    const float value = 0.25f;
    root->SetOutPortCount (1);
    root->SetOutPortPtr (0, &value);
    EXPECT_EQ (root->GetModSourcePtr (5, 99), &value);
    EXPECT_EQ (root->GetModSourcePtr (0, 100), info.m_zeroValues.Data());
    EXPECT_EQ (root->GetModSourcePtr (0, -1), info.m_zeroValues.Data());
    // Source-major layout: neighbouring voices of one source are adjacent.
    EXPECT_EQ (root->GetModSourcePtr (1, 40), root->GetModSourcePtr (0, 40) + 1);
    EXPECT_EQ (root->GetModSourcePtr (0, 41), root->GetModSourcePtr (0, 40) + 8);
    EXPECT_EQ (root->GetModSourcePtr (0, 29) + 1, root->GetModSourcePtr (1, 29));
}

TEST_F (MidiInRoot, MonoBendAndPressureOnChannelZero)
{
    const struct
    {
        int value;
        float target;
    } bends[] = { { 8192, 0.0f }, { 0, -1.0f }, { 16383, 1.0f }, { 1, -1.0f } };
    for (const auto& b : bends)
    {
        midi (0xE0, b.value & 0x7F, b.value >> 7);
        EXPECT_FLOAT_EQ (root->GetMonoBendTarget(), b.target) << b.value;
    }
    midi (0xD0, 127, 0);
    EXPECT_FLOAT_EQ (root->GetMonoPressureTarget(), 1.0f);

    // Smoothed into the global sources over the blocks.
    for (int i = 0; i < 200; ++i)
        block();
    EXPECT_NEAR (src (0, Root::kSrcMnBendBi), -1.0f, 1e-3f);
    EXPECT_NEAR (src (0, Root::kSrcMnBendUni), 1.0f, 1e-3f);
    EXPECT_NEAR (src (0, Root::kSrcMnPress), 1.0f, 1e-3f);
}

TEST_F (MidiInRoot, ChannelControlsReachOnlyTheirChannel)
{
    midi (0x91, 60, 100); // channel 1
    midi (0x90, 64, 100); // channel 0
    const int v1 = slotOf (1, 60);
    const int v0 = slotOf (0, 64);
    ASSERT_GE (v1, 0);
    ASSERT_GE (v0, 0);

    midi (0xE1, 0, 0x60); // bend up on channel 1
    EXPECT_FLOAT_EQ (voice (v1).m_bend, 0.5f);
    EXPECT_FLOAT_EQ (voice (v0).m_bend, 0.0f);
    EXPECT_FLOAT_EQ (root->GetMonoBendTarget(), 0.0f);

    midi (0xB1, 74, 127);
    EXPECT_FLOAT_EQ (voice (v1).m_slide, 1.0f);
    EXPECT_FLOAT_EQ (root->GetChannelSlide (1), 1.0f);
    EXPECT_FLOAT_EQ (voice (v0).m_slide, 0.0f);

    midi (0xD1, 127, 0);
    EXPECT_FLOAT_EQ (voice (v1).m_pressureTarget, 1.0f);
    EXPECT_FLOAT_EQ (voice (v0).m_pressureTarget, 0.0f);

    // Polyphonic pressure goes by the message's channel and key.
    midi (0xA0, 60, 64); // channel 0, but key 60 plays on channel 1
    EXPECT_FLOAT_EQ (voice (v1).m_pressureTarget, 1.0f);
    midi (0xA1, 60, 127 / 2);
    EXPECT_FLOAT_EQ (voice (v1).m_pressureTarget, 63.0f / 127.0f);
    midi (0xA0, 64, 127);
    EXPECT_FLOAT_EQ (voice (v0).m_pressureTarget, 1.0f);

    // Other controllers and program changes change nothing.
    midi (0xB1, 7, 10);
    midi (0xC1, 5, 0);
    EXPECT_FLOAT_EQ (voice (v1).m_slide, 1.0f);
    EXPECT_TRUE (voice (v1).m_gate);

    // Velocity 0 is a note-off with release velocity 0.
    block();
    midi (0x91, 60, 0);
    EXPECT_FALSE (voice (v1).m_gate);
    EXPECT_FLOAT_EQ (src (v1, Root::kSrcPlGate), 0.0f);
    EXPECT_FLOAT_EQ (src (v1, Root::kSrcOffVel), 0.0f);
    midi (0x80, 64, 127);
    EXPECT_FLOAT_EQ (src (v0, Root::kSrcOffVel), 1.0f);
}

TEST_F (MidiInRoot, PerNoteVoicesByKeyAndChannel)
{
    makeRoot (16, 48000.0f, 32, true);
    const struct
    {
        int key, voiceIndex, playedKey;
    } cases[] = { { 36, 4, 84 }, { 60, 12, 60 }, { 52, 4, 52 }, { 0, 0, 48 }, { 127, 15, 127 } };
    for (const auto& c : cases)
    {
        midi (0x92, c.key, 100);
        EXPECT_TRUE (voice (c.voiceIndex).m_gate) << c.key;
        EXPECT_EQ (voice (c.voiceIndex).m_key, c.playedKey) << c.key;
        EXPECT_EQ (voice (c.voiceIndex).m_channel, 2);
        EXPECT_FLOAT_EQ (info.m_voiceLevels[c.voiceIndex], 1.0f);
        midi (0x82, c.key, 0);
        EXPECT_FALSE (voice (c.voiceIndex).m_gate);
    }
    EXPECT_EQ (info.m_voiceCount, 16);
    EXPECT_EQ (root->GetVoicePool().GetHeldCount(), 0); // the allocator is bypassed

    // Bend and pressure on channel 0 go to the channel path in this mode.
    midi (0x90, 60, 100);
    midi (0xE0, 0x7F, 0x7F);
    EXPECT_FLOAT_EQ (voice (12).m_bend, 8191.0f / 8192.0f);
    EXPECT_FLOAT_EQ (root->GetMonoBendTarget(), 0.0f);
    midi (0xA0, 60, 127);
    EXPECT_FLOAT_EQ (voice (12).m_pressureTarget, 1.0f);

    // A note-off on another channel leaves the voice playing.
    midi (0x83, 60, 0);
    EXPECT_TRUE (voice (12).m_gate);
}

TEST_F (MidiInRoot, GlideLawsAndLegatoDecisions)
{
    // 32-sample blocks at 32768 Hz and a glide time of 1/256 s: G = 0.25.
    makeRoot (1, 32768.0f, 32, false);
    setInput (Root::kPitchGlide, -7.0f);
    setInput (Root::kGlideMode, 0.0f); // LinTime

    auto settleOn = [&] (int key) {
        midi (0x90, key, 100);
        for (int i = 0; i < 40; ++i)
            block();
    };
    auto blocksToReach = [&] (int key) {
        midi (0x90, key, 100);
        const float target = voice (0).m_targetPitch;
        for (int i = 1; i <= 20; ++i)
        {
            block();
            if (std::fabs (voice (0).m_pitch - target) < 1e-6f)
                return i;
        }
        return -1;
    };

    settleOn (48);
    EXPECT_EQ (blocksToReach (60), 4); // 12 semitones
    EXPECT_EQ (blocksToReach (36), 4); // 24 semitones take as long

    // Legato on: a note on an idle voice jumps, an overlapping one glides.
    setInput (Root::kLegato, 1.0f);
    for (int key : { 48, 60, 36 })
        midi (0x80, key, 0);
    block();
    block();
    EXPECT_EQ (blocksToReach (72), 1);
    EXPECT_EQ (blocksToReach (84), 4);

    // LinRate: the same speed whatever the interval (one octave per 4 blocks).
    setInput (Root::kGlideMode, 1.0f);
    block();
    EXPECT_EQ (blocksToReach (60), 8);

    // Exp2 approaches without overshoot.
    setInput (Root::kGlideMode, 3.0f);
    block();
    midi (0x90, 72, 100);
    float last = voice (0).m_pitch;
    for (int i = 0; i < 10; ++i)
    {
        block();
        EXPECT_GE (voice (0).m_pitch + 1e-6f, last);
        EXPECT_LE (voice (0).m_pitch, voice (0).m_targetPitch + 1e-6f);
        last = voice (0).m_pitch;
    }
}

TEST_F (MidiInRoot, RetriggerGatesForOneBlock)
{
    makeRoot (1, 48000.0f, 32, false);
    for (const bool retrigger : { true, false })
    {
        setInput (Root::kRetrigger, retrigger ? 1.0f : 0.0f);
        midi (0x90, 60, 100);
        block();
        block();
        ASSERT_FLOAT_EQ (src (0, Root::kSrcPlGate), 1.0f);
        ASSERT_FLOAT_EQ (src (0, Root::kSrcPlOnGate), 1.0f);

        midi (0x90, 64, 100); // legato-style overlap on the single voice
        block();
        EXPECT_FLOAT_EQ (src (0, Root::kSrcPlGate), retrigger ? 0.0f : 1.0f) << retrigger;
        EXPECT_FLOAT_EQ (src (0, Root::kSrcPlOnGate), 0.0f) << retrigger;
        EXPECT_FLOAT_EQ (src (0, Root::kSrcPlTrig), 1.0f) << retrigger;
        block();
        EXPECT_FLOAT_EQ (src (0, Root::kSrcPlGate), 1.0f) << retrigger;
        EXPECT_FLOAT_EQ (src (0, Root::kSrcPlOnGate), 1.0f) << retrigger;
        EXPECT_FLOAT_EQ (src (0, Root::kSrcPlTrig), 0.0f) << retrigger;

        midi (0xB0, 123, 0);
        EXPECT_FALSE (voice (0).m_gate);
        EXPECT_FLOAT_EQ (root->GetGlobalValue (Root::kSrcStepSeqBi), -1.0f);
        for (int i = 0; i < 4; ++i)
            block();
    }
}

TEST_F (MidiInRoot, KeyzonesAndScaleNote)
{
    // After a reset: key -1, every zone reads entry 0.
    block();
    EXPECT_EQ (voice (0).m_key, -1);
    EXPECT_FLOAT_EQ (src (0, Root::kSrcScaleNote), -1.0f / 24.0f);
    EXPECT_FLOAT_EQ (src (0, Root::kSrcKeyZone1Uni + 2), 0.0f);
    EXPECT_FLOAT_EQ (src (0, Root::kSrcKeyZone1Uni + 3), -1.0f);
    EXPECT_FLOAT_EQ (src (0, Root::kSrcPlTrig), 0.0f);

    root->Keyzone (1)[61] = 0.75f;
    root->Keyzone (2)[64] = 0.3f;
    midi (0x90, 61, 100);
    block();
    const int v = slotOf (0, 61);
    EXPECT_FLOAT_EQ (src (v, Root::kSrcKeyZone1Uni), 61.0f / 127.0f);
    EXPECT_FLOAT_EQ (src (v, Root::kSrcKeyZone1Uni + 2), 0.75f);
    EXPECT_FLOAT_EQ (src (v, Root::kSrcKeyZone1Uni + 3), 0.5f);
    EXPECT_FLOAT_EQ (src (v, Root::kSrcScaleNote), 1.0f / 12.0f + 1.0f / 24.0f);

    // Note-scale switches: C# sits at floor((1/12 + 1/24) * 128) = 16; zone 3
    // takes its switch from "Perf1".
    setInput (Root::kKeyzone1NoteScale, 1.0f);
    setInput (Root::kPerf1, 1.0f);
    root->Keyzone (2)[16] = 0.9f;
    block();
    EXPECT_FLOAT_EQ (src (v, Root::kSrcKeyZone1Uni), 16.0f / 127.0f);
    EXPECT_FLOAT_EQ (src (v, Root::kSrcKeyZone1Uni + 4), 0.9f);
    EXPECT_FLOAT_EQ (src (v, Root::kSrcKeyZone1Uni + 2), 0.75f);
    EXPECT_FLOAT_EQ (src (v, Root::kSrcPerf1), 1.0f);
}

TEST_F (MidiInRoot, TuningFilesAndFallback)
{
    const auto folder = kavi::test::makeScratchFolder ("tuning");
    auto write = [&] (const char* name, const char* text) {
        const std::string path = folder.getChildFile (name).getFullPathName().toStdString();
        std::ofstream (path) << text;
        return path;
    };

    EXPECT_NEAR (root->GetKeyFrequency (69), 440.0, 1e-9);
    root->SetMicrotuning (write ("up.tun", "[Tuning]\nNote 69 = 7000\n").c_str());
    EXPECT_STREQ (root->GetMicrotuningName().CString(), "up.tun");
    EXPECT_NEAR (root->GetKeyFrequency (69), 440.0 * std::pow (2.0, 1.0 / 12.0), 1e-6);

    // The voice plays the tuned pitch.
    midi (0x90, 69, 100);
    const int v = slotOf (0, 69);
    EXPECT_NEAR (voice (v).m_targetPitch, std::log2 (440.0 * std::pow (2.0, 1.0 / 12.0) / 261.626), 1e-6);

    const char* bad[] = { "[Tuning]\nNote 5 = x\n", "[Exact Tuning]\nBaseFreq = 0\nNote 1 = 0\n", "" };
    for (const char* text : bad)
    {
        root->SetMicrotuning (write ("up.tun", "[Tuning]\nNote 69 = 7000\n").c_str());
        root->SetMicrotuning (write ("bad.tun", text).c_str());
        EXPECT_STREQ (root->GetMicrotuningName().CString(), "") << text;
        EXPECT_NEAR (root->GetKeyFrequency (69), 440.0, 1e-9) << text;
        for (int key : { 0, 60, 127 })
            EXPECT_TRUE (std::isfinite (root->GetKeyFrequency (key)) && root->GetKeyFrequency (key) > 0.0);
    }
    root->SetMicrotuning ((folder.getFullPathName().toStdString() + "/missing.tun").c_str());
    EXPECT_STREQ (root->GetMicrotuningName().CString(), "");
}

TEST_F (MidiInRoot, MonoTriggersGatesAndNewestVoice)
{
    block();
    EXPECT_FLOAT_EQ (root->GetGlobalValue (Root::kSrcMnGate), 0.0f);
    EXPECT_FLOAT_EQ (root->GetGlobalValue (Root::kSrcMnOnGate), 0.0f);
    EXPECT_FLOAT_EQ (root->GetGlobalValue (Root::kSrcMnTrig), 0.0f);
    EXPECT_EQ (info.m_newestVoice, 0);

    // Three applications in one block give triggers in every other block.
    midi (0x90, 60, 100);
    midi (0x90, 62, 100);
    midi (0x90, 64, 100);
    EXPECT_EQ (root->GetPendingTriggerCount(), 3);
    const float triggers[] = { 1, 0, 1, 0, 1, 0 };
    for (float expected : triggers)
    {
        block();
        EXPECT_FLOAT_EQ (root->GetGlobalValue (Root::kSrcMnTrig), expected);
        EXPECT_FLOAT_EQ (root->GetGlobalValue (Root::kSrcMnOnGate), 1.0f - expected);
        EXPECT_FLOAT_EQ (root->GetGlobalValue (Root::kSrcMnGate), 1.0f);
    }
    const int newest = slotOf (0, 64);
    EXPECT_EQ (info.m_newestVoice, newest);
    // Global values reach every voice's place in the shared bank.
    EXPECT_FLOAT_EQ (src (7, Root::kSrcMnGate), 1.0f);
}

TEST_F (MidiInRoot, ClockPhasesSongGateTuneAndPriority)
{
    info.m_songPhase = 3.75;
    info.m_clockCountdown = 2;
    block();
    EXPECT_FLOAT_EQ (root->GetGlobalValue (Root::kSrcPhase1Uni), 0.75f);
    EXPECT_FLOAT_EQ (root->GetGlobalValue (Root::kSrcPhase1Bi), 0.5f);
    EXPECT_FLOAT_EQ (root->GetGlobalValue (Root::kSrcPhase2Uni), 0.9375f);
    EXPECT_FLOAT_EQ (root->GetGlobalValue (Root::kSrcClock96), 0.0f);
    block();
    EXPECT_FLOAT_EQ (root->GetGlobalValue (Root::kSrcClock96), 1.0f);
    block();
    EXPECT_FLOAT_EQ (root->GetGlobalValue (Root::kSrcClock96), 0.0f);
    EXPECT_NEAR (info.m_referenceFrequency, 261.626f, 1e-3f);

    // Song gate: after the gate rises, a block ending before the previous
    // block's fractional end shows one block of 0.
    root->SetSongGate (1.0f);
    info.m_songPhase = 0.85;
    block();
    EXPECT_FLOAT_EQ (root->GetGlobalValue (Root::kSrcSongGate), 1.0f);
    info.m_songPhase = 0.05;
    block();
    EXPECT_FLOAT_EQ (root->GetGlobalValue (Root::kSrcSongGate), 0.0f);
    EXPECT_FLOAT_EQ (info.m_songGateOut, 0.0f);
    block();
    EXPECT_FLOAT_EQ (root->GetGlobalValue (Root::kSrcSongGate), 1.0f);

    const struct
    {
        float value;
        int mode;
    } priorities[] = { { 2.5f, 3 }, { 4.49f, 4 }, { 0.0f, 0 }, { 5.0f, 5 } };
    for (const auto& p : priorities)
    {
        setInput (Root::kPriority, p.value);
        block();
        EXPECT_EQ (root->GetVoicePool().GetPriorityMode(), p.mode) << p.value;
    }

    setInput (Root::kSustain, 1.0f);
    block();
    EXPECT_TRUE (root->GetVoicePool().GetSustain());
}

TEST_F (MidiInRoot, GlidesOfHeldNoteValues)
{
    setInput (Root::kPitchGlide, root->m_in[Root::kPitchGlide].GetMin()); // 0.5 ms: rate above 1
    setInput (Root::kVelGlide, 0.0f);
    block(); // the block context's reference pitch is set by a block
    midi (0x90, 72, 127);
    midi (0x90, 48, 64);
    block();
    const float* held = root->GetHeldNoteValues();
    EXPECT_NEAR (held[0], 1.0f, 1e-4f);  // highest
    EXPECT_NEAR (held[1], -1.0f, 1e-4f); // lowest
    EXPECT_NEAR (held[2], -1.0f, 1e-4f); // newest
    EXPECT_FLOAT_EQ (held[3], 64.0f / 127.0f);
    EXPECT_NEAR (held[4], 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ (held[5], 1.0f);

    // "IsHighest+" on the voice of the highest note, for any tuning reference.
    for (const float tune : { 440.0f, 452.0f })
    {
        setInput (Root::kTune, tune);
        block();
        midi (0x80, 48, 0); // refresh the targets against the new reference
        midi (0x90, 48, 64);
        for (int i = 0; i < 3; ++i)
            block();
        const int hi = slotOf (0, 72);
        const int lo = slotOf (0, 48);
        EXPECT_FLOAT_EQ (src (hi, Root::kSrcIsHighest), 1.0f) << tune;
        EXPECT_FLOAT_EQ (src (lo, Root::kSrcIsHighest), 0.0f) << tune;
        EXPECT_FLOAT_EQ (src (lo, Root::kSrcIsLowest), 1.0f) << tune;
        EXPECT_NEAR (src (lo, Root::kSrcDHighest), 2.0f, 1e-4f) << tune;
    }
}

TEST_F (MidiInRoot, VoiceSpreadsAlternationAndNoteRandoms)
{
    info.SetVoiceCount (4);
    root->GetVoicePool().SetVoiceCount (4);
    const float alt1[] = { 1, -1, 1, -1 };
    const float alt2[] = { 0, 1, -1, 0 };
    int slots[4];
    for (int n = 0; n < 4; ++n)
    {
        midi (0x90, 60 + n, 100);
        slots[n] = slotOf (0, 60 + n);
        ASSERT_GE (slots[n], 0);
        EXPECT_FLOAT_EQ (src (slots[n], Root::kSrcAlt1Bi), alt1[n]);
        EXPECT_FLOAT_EQ (src (slots[n], Root::kSrcAlt2Bi), alt2[n]);
    }
    const float linear[] = { -1.0f, -1.0f / 3.0f, 1.0f / 3.0f, 1.0f };
    const float alternating[] = { -1.0f / 3.0f, 1.0f, -1.0f, 1.0f / 3.0f };
    for (int s = 0; s < 4; ++s)
    {
        EXPECT_NEAR (src (s, Root::kSrcVoice1Bi), linear[s], 1e-6f) << s;
        EXPECT_NEAR (src (s, Root::kSrcVoice2Bi), alternating[s], 1e-6f) << s;
        EXPECT_FLOAT_EQ (src (s, Root::kSrcUnison1Bi), 0.0f);
        EXPECT_FLOAT_EQ (src (s, Root::kSrcUnison2Uni), 0.5f);
    }
    // Voices' generators start alike: first notes draw the same values.
    EXPECT_FLOAT_EQ (src (slots[0], Root::kSrcRand1Bi), src (slots[1], Root::kSrcRand1Bi));
    EXPECT_FLOAT_EQ (src (slots[0], Root::kSrcMRand1Bi), src (slots[2], Root::kSrcMRand1Bi));
    EXPECT_FLOAT_EQ (src (0, Root::kSrcVMRand1Bi), src (3, Root::kSrcVMRand1Bi));
    EXPECT_GE (src (0, Root::kSrcRand1Bi), -1.0f);
    EXPECT_LT (src (0, Root::kSrcRand1Bi), 1.0f);
}

TEST_F (MidiInRoot, MathsCombiners)
{
    float a[8] = {};
    float b[8] = {};
    root->SetMathPtr (0, 0, a);
    root->SetMathPtr (0, 1, b);
    midi (0x90, 60, 100);
    const int v = slotOf (0, 60);

    const struct
    {
        int mode;
        float a, b, result;
    } cases[] = {
        { 0, 0.5f, 0.5f, 0.25f }, { 1, 4.0f, 4.0f, 6.0f }, { 2, 0.2f, 0.5f, -0.3f }, { 3, 0.2f, 0.5f, 0.3f },
        { 4, 0.2f, -0.5f, -0.5f }, { 5, 0.2f, -0.5f, 0.2f }, { 6, 0.6f, 0.5f, 1.0f }, { 7, 0.6f, 0.5f, 0.0f },
        { 9, -2.0f, 0.5f, -4.0f }, { 10, 0.3f, 0.5f, 0.25f }, { 11, -0.5f, -0.5f, 0.25f },
    };
    for (const auto& c : cases)
    {
        setInput (Root::kMaths1Mode, static_cast<float> (c.mode));
        a[v] = c.a;
        b[v] = c.b;
        block();
        EXPECT_NEAR (src (v, Root::kSrcMaths1), c.result, 1e-6f) << c.mode;
    }

    // Sample A on B: takes A when B rises through 0.5, holds it after.
    setInput (Root::kMaths1Mode, 8.0f);
    const float steps[][3] = { { 0.7f, 0.2f, 0.0f }, { 0.4f, 0.8f, 0.4f }, { 0.9f, 0.8f, 0.4f }, { 0.1f, 0.2f, 0.4f }, { 0.3f, 0.9f, 0.3f } };
    for (const auto& s : steps)
    {
        a[v] = s[0];
        b[v] = s[1];
        block();
        EXPECT_FLOAT_EQ (src (v, Root::kSrcMaths1), s[2]);
    }
    // An unbound combiner keeps its value.
    root->SetMathPtr (0, 1, nullptr);
    a[v] = 0.0f;
    block();
    EXPECT_FLOAT_EQ (src (v, Root::kSrcMaths1), 0.3f);
}

TEST_F (MidiInRoot, KeyzoneNodeState)
{
    // With flag 3 clear the root keeps no node state.
    EXPECT_FALSE (root->HasStateSerialization());
    EXPECT_FALSE (root->DSPEngineUpdateState());
    EXPECT_FLOAT_EQ (root->Keyzone (3)[127], 1.0f);

    DSPStringState strings;
    for (int i = 0; i < 128; ++i)
        strings.AddParam ("x", i == 5 ? "1.5" : (i == 6 ? "-1.0" : (i == 7 ? "nan" : "0.25")));
    auto state = root->GetStateFromStrings (&strings);
    ASSERT_TRUE (state);
    const auto& values = static_cast<Root::KeyzoneState*> (state->m_payload.get())->m_values;
    EXPECT_FLOAT_EQ (values[0], 0.25f);
    EXPECT_FLOAT_EQ (values[5], 0.0f);
    EXPECT_FLOAT_EQ (values[6], -1.0f);
    EXPECT_FLOAT_EQ (values[7], 0.0f);
    EXPECT_FLOAT_EQ (values[128], 0.0f);
    EXPECT_FLOAT_EQ (values[511], 0.0f);
    EXPECT_FALSE (root->GetStateFromStrings (std::make_unique<DSPStringState>().get()));

    // With flag 3 set the state travels to the tables through the exchange.
    Root::EngineFlags flags = root->GetEngineFlags();
    flags.m_flags[3] = true;
    root->SetEngineFlags (flags);
    ASSERT_TRUE (root->PublishState (state.get(), true));
    block(); // the block takes the state after voice allocation
    EXPECT_FLOAT_EQ (root->Keyzone (0)[0], 0.25f);
    EXPECT_FLOAT_EQ (root->Keyzone (0)[6], -1.0f);
    EXPECT_FLOAT_EQ (root->Keyzone (1)[100], 0.0f);

    auto copy = root->CopyState();
    ASSERT_TRUE (copy);
    static_cast<Root::KeyzoneState*> (copy->m_payload.get())->m_values[1] = std::nanf ("");
    DSPStringState out;
    EXPECT_TRUE (root->GetStringsFromState (copy.get(), out));
    ASSERT_EQ (out.m_params.Count(), 512);
    EXPECT_STREQ (out.m_params[0]->m_name.CString(), "C1_0");
    EXPECT_STREQ (out.m_params[511]->m_name.CString(), "C4_127");
    EXPECT_STREQ (out.m_params[0]->m_value.CString(), "0.250000");
    EXPECT_STREQ (out.m_params[1]->m_value.CString(), "0.000000");
}

TEST_F (MidiInRoot, AllOffAndKillHighVoices)
{
    midi (0x90, 60, 100);
    midi (0x90, 64, 100);
    block();
    root->AllNotesOff();
    EXPECT_FALSE (root->IsKeyHeld());
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_FALSE (voice (i).m_gate);
        EXPECT_FLOAT_EQ (src (i, Root::kSrcPlGate), 0.0f);
    }
    EXPECT_EQ (root->GetVoicePool().GetHeldCount(), 0);

    midi (0x90, 60, 100);
    info.SetVoiceCount (1);
    root->KillHighVoices();
    for (int i = 1; i < 8; ++i)
    {
        EXPECT_FLOAT_EQ (info.m_voiceLevels[i], 0.0f);
        EXPECT_FLOAT_EQ (voice (i).m_velocityTarget, 0.0f);
    }
}

TEST_F (MidiInRoot, AnalogNoiseRunsOnlyWithItsFlag)
{
    block();
    EXPECT_FLOAT_EQ (info.m_analogNoise1[0], 0.0f);
    Root::EngineFlags flags = root->GetEngineFlags();
    flags.m_flags[6] = true;
    root->SetEngineFlags (flags);
    setInput (Root::kAnalogNoiseBal, 1.0f);
    float peak = 0.0f;
    for (int i = 0; i < 20; ++i)
    {
        block();
        for (int s = 0; s < info.m_blockLength; ++s)
        {
            ASSERT_TRUE (std::isfinite (info.m_analogNoise1[s]) && std::isfinite (info.m_analogNoise2[s]));
            peak = std::max (peak, std::fabs (info.m_analogNoise1[s]));
        }
    }
    EXPECT_GT (peak, 0.0f);
    EXPECT_LT (peak, 1.0f);
}
} // namespace
