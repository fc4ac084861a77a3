// Every time-effect class: creation by class name (and through the insert
// slot table where a slot offers it), and renders with random port values at
// three rates that stay finite and bounded.

#include "dsp/effects/TimeFxMath.h"
#include "dsp/framework/VDSPSlotNodeState.h"

#include "TimeEffectsTestSupport.h"

#include <cmath>
#include <cstring>
#include <string>

using namespace VDSP;

namespace
{
struct ClassRow
{
    const char* className;
    const char* descriptor;
    int audioIns;
    const char* slotName; ///< null: created by class name only
};

const ClassRow kClasses[] = {
    { "VDSPMorvantixReverb", "Morvantix/FX/A-FXReverb", 2, "Zelverb" },
    { "VDelayStereo", "Morvantix/Delay/A-DelayStereo", 2, "Delay" },
    { "VDelayMono", "Morvantix/Delay/A-DelayMono", 1, nullptr },
    { "VDelayStereoDirty", "Morvantix/Delay/A-DirtyDelay", 2, "DirtyDelay" },
    { "VReverbS", "Morvantix/FX/A-ReverbS", 2, "DorEzaZedi" },
    { "VChorusS", "Morvantix/FX/A-ChorusS", 2, "Chorus" },
    { "VChorus", "Morvantix/FX/A-Chorus", 1, nullptr },
    { "VFlangerS", "Morvantix/FX/A-FlangerS", 2, "Flanger" },
    { "VFlanger", "Morvantix/FX/A-Flanger", 1, nullptr },
    { "VPhaser12", "Morvantix/FX/A-Phaser12", 2, "Phaser" },
    { "VPhaseArray", "Morvantix/FX/A-PhaseArrayS", 2, "PhaseArray" },
    { "VChorusLirenth", "Morvantix/FXAnalog/A-ChorusLirenth", 2, "Lirenth Chorus" },
    { "VPatternDelay", "Morvantix/Delay/A-PatternDelay", 2, "PatternDelay" },
    { "VCombArray", "Morvantix/FX/A-CombArray", 2, "CombArray" },
};

class TimeEffectsStress : public TimeFxTest::LibraryTest
{
};

VDSPNode* newByName (const char* className)
{
    VFoundation::VClass* cls = VFoundation::VClass::ClassForClassName (className);
    if (cls == nullptr)
        return nullptr;
    return static_cast<VDSPNode*> (cls->NewInstance());
}

TEST_F (TimeEffectsStress, ClassesAreCreatedByNameAndBySlotTable)
{
    for (const auto& row : kClasses)
    {
        SCOPED_TRACE (row.className);
        VDSPNode* node = newByName (row.className);
        ASSERT_NE (node, nullptr);
        EXPECT_STREQ (node->GetDescriptorString(), row.descriptor);
        EXPECT_EQ (node->AudioInCount(), row.audioIns);
        EXPECT_EQ (node->AudioOutCount(), row.audioIns);
        // A copy carries the port values.
        node->ControlIn (0)->SetValue (node->ControlIn (0)->GetMin());
        VDSPNode* copy = static_cast<VDSPNode*> (node->Copy());
        ASSERT_NE (copy, nullptr);
        for (int i = 0; i < node->ControlInCount(); ++i)
        {
            EXPECT_EQ (copy->ControlIn (i)->GetValue(), node->ControlIn (i)->GetValue());
            EXPECT_STREQ (copy->ControlIn (i)->GetName(), node->ControlIn (i)->GetName());
        }
        copy->Release();
        node->Release();

        if (row.slotName != nullptr)
        {
            bool inTable = false;
            for (const auto& t : VDSPSlotNodeTypes::s_veNodeClasses)
                if (std::strcmp (t.m_className, row.className) == 0 && std::strcmp (t.m_menuName, row.slotName) == 0)
                    inTable = true;
            EXPECT_TRUE (inTable);
            VDSPSlotNodeTypes::NodeState state;
            auto slotNode = state.MakeStereoNodeForClass (row.className);
            ASSERT_TRUE (slotNode);
            EXPECT_EQ (slotNode->AudioInCount(), 2);
        }
    }
}

TEST_F (TimeEffectsStress, RandomPortValuesStayFiniteAndBounded)
{
    std::uint32_t seed = 12345u;
    auto uniform = [&seed]() { return 0.5f * (TimeFx::Draw (seed) + 1.0f); };
    for (const auto& row : kClasses)
        for (const float rate : { 44100.0f, 48000.0f, 96000.0f })
        {
            SCOPED_TRACE (std::string (row.className) + " at " + std::to_string (rate));
            const int block = 64;
            TimeFxTest::Rig<VDSPNode> rig (newByName (row.className), rate, block, 1, 96000.0f);
            rig.info.m_referenceFrequency = 261.63f;
            float peak = 0.0f;
            bool finite = true;
            for (int b = 0; b < 120; ++b)
            {
                if (b % 10 == 0)
                    for (int i = 0; i < rig.node->ControlInCount(); ++i)
                    {
                        SPortControlIn* p = rig.node->ControlIn (i);
                        // Mostly within the range, sometimes a little beyond it.
                        const float span = p->GetMax() - p->GetMin();
                        p->SetValue (p->GetMin() + span * (1.2f * uniform() - 0.1f));
                    }
                for (int c = 0; c < rig.node->AudioInCount(); ++c)
                    for (int k = 0; k < block; ++k)
                        rig.in (c)[k] = (b % 7 == 0 && k == 0) ? 1.0f : 0.5f * TimeFx::Draw (seed);
                rig.run (b % 5 == 4 ? 17 : block);
                for (int o = 0; o < rig.node->AudioOutCount(); ++o)
                    for (int k = 0; k < rig.info.m_blockLength; ++k)
                    {
                        const float x = rig.out (o)[k];
                        finite = finite && std::isfinite (x);
                        peak = std::max (peak, std::fabs (x));
                    }
            }
            EXPECT_TRUE (finite);
            EXPECT_LT (peak, 64.0f);
        }
}
} // namespace

namespace
{
TEST_F (TimeEffectsStress, DefaultsLieWithinTheirRanges)
{
    for (const auto& row : kClasses)
    {
        SCOPED_TRACE (row.className);
        VDSPNode* node = newByName (row.className);
        ASSERT_NE (node, nullptr);
        for (int i = 0; i < node->ControlInCount(); ++i)
        {
            const SPortControlIn* p = node->ControlIn (i);
            EXPECT_TRUE (std::isfinite (p->GetValue())) << p->GetName();
            EXPECT_GE (p->GetValue(), p->GetMin()) << p->GetName();
            EXPECT_LE (p->GetValue(), p->GetMax()) << p->GetName();
        }
        node->Release();
    }
}

TEST_F (TimeEffectsStress, PolyVoicesMatchMonoNodes)
{
    // Voice v of a poly node reads and writes sample i at i * voices + v and
    // sounds exactly like a mono node fed that voice's input.
    const int block = 32, voices = 2, blocks = 12;
    for (const auto& row : kClasses)
    {
        SCOPED_TRACE (row.className);
        TimeFxTest::Rig<VDSPNode> poly (newByName (row.className), 48000.0f, block, voices, 96000.0f);
        TimeFxTest::Rig<VDSPNode> mono0 (newByName (row.className), 48000.0f, block, 1, 96000.0f);
        TimeFxTest::Rig<VDSPNode> mono1 (newByName (row.className), 48000.0f, block, 1, 96000.0f);
        TimeFxTest::Rig<VDSPNode>* monos[2] = { &mono0, &mono1 };
        std::uint32_t seed = 77u;
        for (int b = 0; b < blocks; ++b)
        {
            for (int c = 0; c < poly.node->AudioInCount(); ++c)
                for (int k = 0; k < block; ++k)
                    for (int v = 0; v < voices; ++v)
                    {
                        const float x = 0.4f * TimeFx::Draw (seed);
                        poly.in (c)[k * voices + v] = x;
                        monos[v]->in (c)[k] = x;
                    }
            poly.run();
            mono0.run();
            mono1.run();
            for (int o = 0; o < poly.node->AudioOutCount(); ++o)
                for (int k = 0; k < block; ++k)
                    for (int v = 0; v < voices; ++v)
                        ASSERT_EQ (poly.out (o)[k * voices + v], monos[v]->out (o)[k]) << "block " << b << " voice " << v;
        }
    }
}
} // namespace
