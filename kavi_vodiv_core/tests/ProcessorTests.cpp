#include "RackFixture.h"

#include "kavi_internal_plugins/PluginWrapper.h"

#include <thread>

using namespace kavi;
using namespace kavi::vodiv;
using namespace kavi::vodiv::test;

namespace
{
const ParamID dryKey { NodeID {}, ParameterIdentifier (WetDryParameter::Kind::dry) };

juce::AudioBuffer<float> sineBuffer (int n, double rate, int& phase)
{
    juce::AudioBuffer<float> b (2, n);
    for (int s = 0; s < n; ++s, ++phase)
    {
        const float v = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * phase / rate);
        b.setSample (0, s, v);
        b.setSample (1, s, -v);
    }
    return b;
}

struct TestPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setBpm (bpm);
        return info;
    }
    bool playing = false;
    double bpm = 120.0;
};

} // namespace

TEST (VodivProcessor, SubBlocksCarryOverBetweenHostBlocks)
{
    Rack rack (44100.0, 64);
    auto& model = rack.model();
    addTarget (model.getMacros().getMap (0), dryKey, 1.0f);
    setPlain (rackParameter (rack.processor, ParameterIdentifier (0)), 1.0f);
    auto& dry = rackParameter (rack.processor, ParameterIdentifier (WetDryParameter::Kind::dry));

    auto empty = constantBuffer (0, 0.0f);
    rack.process (empty);
    EXPECT_EQ (model.samplesLeftInSubBlock, 0);
    EXPECT_EQ (dry.getModulation(), 0.0f); // no sub-block, no hand-over

    auto first = constantBuffer (64, 0.0f);
    rack.process (first);
    EXPECT_EQ (model.samplesLeftInSubBlock, 36);
    EXPECT_EQ (dry.getModulation(), 1.0f);

    auto second = constantBuffer (64, 0.0f);
    rack.process (second);
    EXPECT_EQ (model.samplesLeftInSubBlock, 72);
}

TEST (VodivProcessor, ABusyStateLockLeavesOnlyTheDryPath)
{
    Rack rack;
    auto in = constantBuffer (256, 0.5f);
    {
        const juce::SpinLock::ScopedLockType lock (rack.model().getStateLock());
        auto b = in;
        rack.process (b);
        EXPECT_EQ (b.getMagnitude (0, 256), 0.0f); // dry gain 0 by default
    }

    setPlain (rackParameter (rack.processor, ParameterIdentifier (WetDryParameter::Kind::dry)), 1.0f);
    juce::AudioBuffer<float> settle (2, 256);
    rack.process (settle);
    {
        const juce::SpinLock::ScopedLockType lock (rack.model().getStateLock());
        auto b = in;
        rack.process (b);
        EXPECT_FLOAT_EQ (b.getSample (0, 255), 0.5f);
        EXPECT_FLOAT_EQ (b.getSample (1, 0), 0.5f);
    }
}

TEST (VodivProcessor, EmptyRackPassesItsInputAndMasterActiveBypasses)
{
    Rack rack;
    rack.model().getChain().replaceSlots ({ slotOf (Effect::Kind::filter), slotOf (Effect::Kind::distortion) });
    rack.processor.prepareToPlay (44100.0, 512);

    // Default wet 1, dry 0: the chain's output, faded in from the active ramp.
    auto warm = constantBuffer (4096, 0.25f);
    rack.process (warm);

    // Switching the rack off ramps to its input alone and bypasses every effect once.
    setPlain (rackParameter (rack.processor, ParameterIdentifier (ActiveParameter {})), 1.0f);
    auto off = constantBuffer (512, 0.25f);
    rack.process (off);
    EXPECT_FALSE (rack.model().isActive);
    for (int s = 100; s < 512; ++s)
        ASSERT_FLOAT_EQ (off.getSample (0, s), 0.25f) << s;
    auto again = constantBuffer (512, 0.25f);
    rack.process (again);
    EXPECT_FLOAT_EQ (again.getSample (1, 0), 0.25f);

    setPlain (rackParameter (rack.processor, ParameterIdentifier (ActiveParameter {})), 0.0f);
    auto on = constantBuffer (512, 0.25f);
    rack.process (on);
    EXPECT_TRUE (rack.model().isActive);
}

TEST (VodivProcessor, WetDryRampsStepOncePerFrame)
{
    Rack rack;
    auto warm = constantBuffer (512, 0.0f);
    rack.process (warm);
    setPlain (rackParameter (rack.processor, ParameterIdentifier (WetDryParameter::Kind::wet)), 0.0f);
    auto b = constantBuffer (200, 1.0f);
    rack.process (b);
    // Both channels of a frame get the same ramp value; the ramp spans 100 frames.
    for (int s = 0; s < 200; ++s)
        ASSERT_EQ (b.getSample (0, s), b.getSample (1, s)) << s;
    EXPECT_NEAR (b.getSample (0, 0), 0.99f, 1e-5f);
    EXPECT_NEAR (b.getSample (0, 49), 0.5f, 1e-5f);
    EXPECT_EQ (b.getSample (0, 99), 0.0f);
}

TEST (VodivProcessor, LayoutsAndFixedAnswers)
{
    VodivAudioProcessor rack;
    using Set = juce::AudioChannelSet;
    auto layout = [] (Set in, Set out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    EXPECT_TRUE (rack.isBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_TRUE (rack.isBusesLayoutSupported (layout (Set::disabled(), Set::disabled())));
    EXPECT_FALSE (rack.isBusesLayoutSupported (layout (Set::mono(), Set::mono())));
    EXPECT_FALSE (rack.isBusesLayoutSupported (layout (Set::stereo(), Set::mono())));
    EXPECT_EQ (rack.getName(), "Vodiv");
    EXPECT_FALSE (rack.acceptsMidi());
    EXPECT_FALSE (rack.hasEditor());
    EXPECT_NE (createInstance(), nullptr);
}

TEST (VodivProcessor, RestoresPostedFromOtherThreadsOnlyWhileAlive)
{
    juce::MemoryBlock state;
    {
        VodivAudioProcessor source;
        source.getModel().getChain().replaceSlots ({ slotOf (Effect::Kind::tapeStop) });
        source.getStateInformation (state);
    }

    VodivAudioProcessor rack;
    std::thread ([&] { rack.setStateInformation (state.getData(), (int) state.getSize()); }).join();
    EXPECT_TRUE (rack.getModel().getChain().getSlots().empty());
    runMessages();
    EXPECT_EQ (rack.getModel().getChain().getSlots().size(), 1u);

    auto doomed = std::make_unique<VodivAudioProcessor>();
    std::thread ([&] { doomed->setStateInformation (state.getData(), (int) state.getSize()); }).join();
    doomed.reset();
    runMessages(); // nothing to restore into, and no crash
}

TEST (VodivProcessor, AHostSaveDoesNotSilenceTheAudioThread)
{
    Rack rack;
    rack.model().getChain().replaceSlots ({ slotOf (Effect::Kind::tapeStop) }); // off by default: passes its input
    rack.processor.prepareToPlay (44100.0, 512);
    for (int i = 0; i < 4; ++i)
    {
        auto warm = constantBuffer (512, 0.5f);
        rack.process (warm);
    }

    std::atomic<bool> saving { true };
    std::thread saver ([&]
    {
        for (int i = 0; i < 200; ++i)
        {
            juce::MemoryBlock block;
            rack.processor.getStateInformation (block);
        }
        saving = false;
    });

    int silentBlocks = 0, blocks = 0;
    while (saving.load() || blocks == 0)
    {
        auto b = constantBuffer (512, 0.5f);
        rack.process (b);
        ++blocks;
        if (b.getSample (0, 511) == 0.0f)
            ++silentBlocks;
    }
    saver.join();
    EXPECT_EQ (silentBlocks, 0) << "of " << blocks;
}

TEST (VodivProcessor, EveryEffectRunsFiniteAtEveryRateAndBlockSize)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (int blockSize : { 1, 7, 64, 100, 333, 512, 4096 })
        {
            Rack rack (rate, blockSize);
            TestPlayHead head;
            head.playing = true;
            rack.processor.setPlayHead (&head);
            auto& model = rack.model();
            model.getChain().replaceSlots ({ slotOf (Effect::Kind::compressor), slotOf (Effect::Kind::delay),
                                             slotOf (Effect::Kind::distortion), slotOf (Effect::Kind::filter),
                                             slotOf (Effect::Kind::xyfilter), slotOf (Effect::Kind::reverb),
                                             slotOf (Effect::Kind::rhythmGate), slotOf (Effect::Kind::beatRepeat),
                                             slotOf (Effect::Kind::tapeStop) });
            // The slot gains and the effects' mixes swing with LFO 1.
            for (auto& [slot, nodeId] : model.getChain().getSlots())
            {
                // Each gain sits at -12 dB and swings by about 11 dB, so the
                // nine stages together never add gain.
                setPlain (*slot->getParameters()[0], -12.0f);
                addTarget (model.getLfos().getMap (0), { nodeId, slot->getParameters()[0]->getId() }, 0.1f);
                if (auto* mix = slot->getEffect().getModProcessorParameters().getParameter ("mix"))
                    addTarget (model.getLfos().getMap (0), { nodeId, mix->getId() }, 0.5f);
            }
            setPlain (rackParameter (rack.processor, { 0, LfoParameter::Kind::level }), 1.0f);
            // Slots added to a running rack are prepared by its graph.

            int phase = 0;
            const int total = (int) rate / 2;
            float peak = 0.0f;
            for (int done = 0; done < total; done += blockSize)
            {
                auto b = sineBuffer (blockSize, rate, phase);
                rack.process (b);
                for (int c = 0; c < 2; ++c)
                    for (int s = 0; s < blockSize; ++s)
                    {
                        const float v = b.getSample (c, s);
                        ASSERT_TRUE (std::isfinite (v)) << rate << " " << blockSize;
                        peak = juce::jmax (peak, std::abs (v));
                    }
            }
            EXPECT_LT (peak, 64.0f) << rate << " " << blockSize;
            EXPECT_GT (peak, 0.01f) << rate << " " << blockSize;
            rack.processor.setPlayHead (nullptr);
        }
    }
}

TEST (VodivProcessor, TheChainReachesTheMacrosAndTheSwitchByTheirIds)
{
    auto owned = createInstance();
    auto* rack = dynamic_cast<VodivAudioProcessor*> (owned.get());
    ASSERT_NE (rack, nullptr);
    PluginWrapper wrapper (juce::PluginDescription {}, std::move (owned));

    std::map<juce::String, juce::AudioProcessorParameter*> byId;
    for (auto* p : wrapper.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            byId[hosted->getParameterID()] = p;
    for (auto id : { "Macro 1", "Macro 2", "Macro 3", "Macro 4", "Master Active" })
        ASSERT_EQ (byId.count (id), 1u) << id;

    // A host axis moves a macro, whose map then moves its target.
    addTarget (rack->getModel().getMacros().getMap (2), { NodeID {}, ParameterIdentifier (WetDryParameter::Kind::dry) }, 0.5f);
    byId["Macro 3"]->setValueNotifyingHost (1.0f);
    wrapper.setPlayConfigDetails (2, 2, 44100.0, 256);
    wrapper.prepareToPlay (44100.0, 256);
    juce::AudioBuffer<float> b (2, 256);
    juce::MidiBuffer midi;
    b.clear();
    wrapper.processBlock (b, midi);
    EXPECT_FLOAT_EQ (rackParameter (*rack, ParameterIdentifier (WetDryParameter::Kind::dry)).getModulation(), 0.5f);

    byId["Master Active"]->setValueNotifyingHost (1.0f);
    wrapper.processBlock (b, midi);
    EXPECT_FALSE (rack->getModel().isActive);
}

TEST (VodivProcessor, ASilentEffectIsSkippedOnlyAfterItsTailHasDiedAway)
{
    // A reverb rings on after a hit; the rack runs it until its output has
    // stayed below -160 dBFS for its hold (1 s) with its input silent, then
    // writes silence in its place, and runs it again for the next hit.
    constexpr double rate = 48000.0;
    constexpr int block = 100;
    Rack rack (rate, block);
    rack.model().getChain().replaceSlots ({ slotOf (Effect::Kind::reverb) });
    auto& slot = *rack.model().getChain().getSlots().front().first;
    ASSERT_GT (slot.getEffect().getSilenceHoldSeconds(), 0.5);

    auto silence = constantBuffer (block, 0.0f);
    for (int i = 0; i < 48; ++i) // the new slot fades in
    {
        silence.clear();
        rack.process (silence);
    }

    std::vector<float> peaks;
    std::vector<bool> asleep;
    const int blocks = (int) (30.0 * rate) / block;
    for (int b = 0; b < blocks; ++b)
    {
        auto buffer = constantBuffer (block, 0.0f);
        if (b == 0)
            buffer.setSample (0, 0, 1.0f), buffer.setSample (1, 0, 1.0f);
        rack.process (buffer);
        peaks.push_back (juce::jmax (buffer.getMagnitude (0, 0, block), buffer.getMagnitude (1, 0, block)));
        asleep.push_back (slot.isAsleep());
    }

    const auto firstAsleep = (int) (std::find (asleep.begin(), asleep.end(), true) - asleep.begin());
    ASSERT_LT (firstAsleep, blocks) << "the reverb never stops running";
    int lastLoud = 0;
    for (int b = 0; b < blocks; ++b)
        if (peaks[(size_t) b] >= 1.0e-8f)
            lastLoud = b;
    EXPECT_GT (lastLoud * block, (int) (0.3 * rate)) << "the tail rings for a while";
    EXPECT_GE ((firstAsleep - lastLoud) * block, (int) (1.0 * rate)) << "asleep before the hold after the tail";
    for (int b = firstAsleep + 1; b < blocks; ++b)
        ASSERT_EQ (peaks[(size_t) b], 0.0f) << "block " << b;

    auto hit = constantBuffer (block, 0.0f);
    hit.setSample (0, 10, 1.0f);
    rack.process (hit);
    EXPECT_FALSE (slot.isAsleep());
    EXPECT_GT (hit.getMagnitude (0, 10, block - 10), 1.0e-3f);
    EXPECT_LT (hit.getMagnitude (0, 0, 10), 1.0e-8f); // what the lines kept, below the threshold
}

TEST (VodivProcessor, APreparedRackSoundsAtItsGainsFromTheFirstSampleAndANewSlotFadesIn)
{
    // A beat repeat that is not engaged passes its input: the slot's output
    // is the input at the slot's post-output gain. The slot is built after
    // the prepare, before the first block (as a preset that loads while a
    // host waits to render).
    Rack rack (48000.0, 64);
    rack.model().getChain().replaceSlots ({ slotOf (Effect::Kind::beatRepeat) });
    setPlain (rack.model().getChain().getSlots().front().first->getGainProcessor().getGainEffect().getGainParameter(), -6.0f);
    const float gain = std::pow (10.0f, -6.0f / 20.0f);

    auto first = constantBuffer (64, 0.5f);
    rack.process (first);
    for (const int i : { 0, 63 })
        EXPECT_NEAR (first.getSample (0, i), 0.5f * gain, 1.0e-6f) << i;

    // While it plays, a new chain of slots starts silent and fades in.
    rack.model().getChain().replaceSlots ({ slotOf (Effect::Kind::beatRepeat) });
    auto next = constantBuffer (64, 0.5f);
    rack.process (next);
    EXPECT_EQ (next.getSample (0, 0), 0.0f);
}

TEST (VodivProcessor, ASleepingEffectWakesOnAnyLoudSampleOfEitherChannel)
{
    // Whatever lies at or above -160 dBFS (of either sign, infinite too)
    // wakes a sleeping slot, wherever it lies in the block; what lies below
    // and what is not a number does not (the slot then writes silence, and
    // the slot after it sleeps on).
    struct Case
    {
        int block, channel, index;
        float value;
        bool wakes;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        { 100, 0, 0, 1.0f, true },     { 100, 1, 33, -1.0e-3f, true }, { 100, 1, 99, 1.0e-8f, true },
        { 100, 0, 97, inf, true },     { 7, 1, 6, 0.5f, true },        { 7, 0, 3, -0.5f, true },
        { 100, 1, 50, 0.99e-8f, false }, { 100, 0, 40, nan, false },   { 7, 0, 5, nan, false },
    };
    for (const auto& c : cases)
    {
        Rack rack (48000.0, c.block);
        rack.model().getChain().replaceSlots ({ slotOf (Effect::Kind::reverb), slotOf (Effect::Kind::reverb) });
        auto& slot = *rack.model().getChain().getSlots().front().first;
        auto& next = *rack.model().getChain().getSlots().back().first;
        for (int i = 0; i < (int) (1.5 * 48000.0) / c.block; ++i)
        {
            auto silence = constantBuffer (c.block, 0.0f);
            rack.process (silence);
        }
        ASSERT_TRUE (slot.isAsleep() && next.isAsleep()) << "block " << c.block;

        auto buffer = constantBuffer (c.block, 0.0f);
        buffer.setSample (c.channel, c.index, c.value);
        rack.process (buffer);
        EXPECT_EQ (! slot.isAsleep(), c.wakes) << "block " << c.block << ", channel " << c.channel << ", sample "
                                                << c.index << ", value " << c.value;
        if (! c.wakes)
            EXPECT_TRUE (next.isAsleep()) << "value " << c.value;
    }
}
