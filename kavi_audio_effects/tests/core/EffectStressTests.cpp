// Behaviour shared by every effect of this library: rendering at the usual
// rates and block sizes under random parameter changes, the stored state's
// round trip, and parameter texts that read back as what they show.

#include "kavi_audio_effects/beatRepeat/BeatRepeatProcessor.h"
#include "kavi_audio_effects/compressor/CompressorProcessor.h"
#include "kavi_audio_effects/rhythmGate/RhythmGateProcessor.h"
#include "kavi_audio_effects/tapeStop/TapeStopProcessor.h"
#include "kavi_audio_effects/tests/core/EffectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace kavi
{
namespace
{
struct EffectKind
{
    const char* name;
    std::function<std::unique_ptr<AudioEffectProcessor>()> create;
};

const std::vector<EffectKind>& effectKinds()
{
    static const std::vector<EffectKind> kinds {
        { "kaviCompressor", [] { return std::make_unique<compressor::PluginProcessor>(); } },
        { "kaviRhythmGate", [] { return std::make_unique<rhythmGate::PluginProcessor>(); } },
        { "kaviBeatRepeat", [] { return std::make_unique<beatRepeat::PluginProcessor>(); } },
        { "kaviTapeStop", [] { return std::make_unique<tapeStop::PluginProcessor>(); } },
    };
    return kinds;
}

void randomiseParameters (AudioEffectProcessor& effect, juce::Random& random)
{
    for (auto* p : effect.getModProcessorParameters().getParameters())
    {
        if (random.nextInt (3) == 0)
            p->setValueNotifyingHost (random.nextFloat());
        if (random.nextInt (3) == 0)
            p->setModulation (random.nextFloat() - 0.5f);
    }
}

TEST (EffectStress, RandomParameterChangesStayFiniteAndBounded)
{
    for (const auto& kind : effectKinds())
        for (double rate : { 44100.0, 48000.0, 96000.0 })
            for (int blockSize : { 1, 64, 4096 })
            {
                auto effect = kind.create();
                EXPECT_EQ (effect->getName(), kind.name);
                test::TestPlayHead playHead;
                effect->setPlayHead (&playHead);
                effect->prepareToPlay (rate, blockSize);

                juce::Random random (blockSize * 7 + (int) rate);
                const int total = blockSize == 1 ? 6000 : 3 * 4096 + 37;
                int done = 0;
                float peak = 0.0f;
                bool finite = true;
                while (done < total)
                {
                    randomiseParameters (*effect, random);
                    if (random.nextInt (8) == 0)
                        effect->reset();
                    if (random.nextInt (10) == 0)
                        playHead.bpm = 40.0 + random.nextFloat() * 260.0;

                    const int segment = juce::jmin (total - done, blockSize == 1 ? 500 : 2 * blockSize + 11);
                    auto buffer = test::makeBuffer (4, segment, [&] (int, int) { return random.nextFloat() * 2.0f - 1.0f; });
                    test::render (*effect, buffer, blockSize, &playHead, rate);
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < segment; ++i)
                        {
                            const auto x = buffer.getSample (ch, i);
                            finite = finite && std::isfinite (x);
                            peak = juce::jmax (peak, std::abs (x));
                        }
                    done += segment;
                }
                EXPECT_TRUE (finite) << kind.name << " " << rate << " " << blockSize;
                EXPECT_LE (peak, 4.0f) << kind.name << " " << rate << " " << blockSize;
            }
}

TEST (EffectStress, BlocksLongerThanPreparedAndMonoBuffersAreSafe)
{
    for (const auto& kind : effectKinds())
    {
        auto effect = kind.create();
        effect->prepareToPlay (48000.0, 64);
        for (auto* p : effect->getModProcessorParameters().getParameters())
            if (p->paramID == "active")
                p->setValueNotifyingHost (1.0f);

        auto stereo = test::makeBuffer (2, 1000, [] (int, int i) { return std::sin ((float) i * 0.05f); });
        test::render (*effect, stereo, 1000);
        auto mono = test::makeBuffer (1, 300, [] (int, int i) { return std::sin ((float) i * 0.05f); });
        test::render (*effect, mono, 300);
        for (int i = 0; i < 300; ++i)
            ASSERT_TRUE (std::isfinite (mono.getSample (0, i))) << kind.name;
    }
}

TEST (EffectState, RoundTripIntoAFreshInstance)
{
    juce::Random random (11);
    for (const auto& kind : effectKinds())
    {
        auto source = kind.create();
        randomiseParameters (*source, random);
        juce::MemoryBlock block;
        source->getStateInformation (block);

        auto restored = kind.create();
        restored->setStateInformation (block.getData(), (int) block.getSize());
        for (auto* p : source->getModProcessorParameters().getParameters())
        {
            auto* q = restored->getModProcessorParameters().getParameter (p->paramID);
            EXPECT_FLOAT_EQ (q->convertFrom0to1 (q->getValue()), p->convertFrom0to1 (p->getValue())) << kind.name << " " << p->paramID;
        }
    }
}

TEST (EffectState, ParameterTextsReadBackAsShown)
{
    for (const auto& kind : effectKinds())
    {
        auto effect = kind.create();
        for (auto* p : effect->getModProcessorParameters().getParameters())
            for (float v : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
            {
                const auto text = p->getText (v, 0);
                EXPECT_EQ (p->getText (p->getValueForText (text), 0), text) << kind.name << " " << p->paramID << " " << v;
            }
    }
}

TEST (EffectState, ControlLayoutsNameEveryParameter)
{
    for (const auto& kind : effectKinds())
    {
        auto effect = kind.create();
        const auto& layout = effect->getControlLayout();
        EXPECT_EQ (layout.size(), effect->getModProcessorParameters().getParameters().size()) << kind.name;
        for (const auto& entry : layout)
            EXPECT_NE (effect->getModProcessorParameters().getParameter (entry.name), nullptr) << kind.name << " " << entry.name;
        EXPECT_EQ (&layout, &effect->getControlLayout());
    }
}
} // namespace
} // namespace kavi
