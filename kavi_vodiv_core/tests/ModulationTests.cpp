#include "RackFixture.h"

using namespace kavi;
using namespace kavi::vodiv;
using namespace kavi::vodiv::test;

namespace
{
const ParamID wetKey { NodeID {}, ParameterIdentifier (WetDryParameter::Kind::wet) };
const ParamID dryKey { NodeID {}, ParameterIdentifier (WetDryParameter::Kind::dry) };

MapParameters::ReadOnly straight (Polarity polarity, float amplitude, bool enabled = true)
{
    return { amplitude, polarity, { 0, 0, 0, 1, 1, 0 }, enabled };
}

/** Runs sub-blocks of the model directly (as the processor does under its lock). */
void runSubBlocks (VodivModel& model, int count, float level = 0.0f, int n = 100, juce::AudioPlayHead* head = nullptr, bool playing = false)
{
    for (int i = 0; i < count; ++i)
    {
        auto b = constantBuffer (n, level);
        juce::MidiBuffer midi;
        model.processSubBlock (b, midi, head, playing);
    }
}
} // namespace

TEST (VodivModulation, ContributionLaw)
{
    EXPECT_NEAR (contribution (straight (Polarity::unipolar, 0.5f), 0.8f), 0.4f, 1e-6f);
    EXPECT_NEAR (contribution (straight (Polarity::bipolar, 0.5f), 0.8f), 0.3f, 1e-6f);
    EXPECT_NEAR (contribution (straight (Polarity::bipolar, 0.5f), 0.0f), -0.5f, 1e-6f);
    EXPECT_NEAR (contribution (straight (Polarity::bipolar, 0.5f), 1.0f), 0.5f, 1e-6f);
    EXPECT_EQ (contribution (straight (Polarity::unipolar, 0.5f, false), 0.8f), 0.0f);
    // Beyond the curve's last point the response is 0.
    EXPECT_EQ (contribution (straight (Polarity::unipolar, 0.5f), 1.5f), 0.0f);
    EXPECT_NEAR (contribution (straight (Polarity::bipolar, 0.5f), 1.5f), -0.5f, 1e-6f);
    auto single = straight (Polarity::bipolar, 0.5f);
    single.nodes = { 0.5f, 1.0f, 0.0f };
    EXPECT_NEAR (contribution (single, 0.5f), -0.5f, 1e-6f);
}

TEST (VodivModulation, TheDoubleBufferHandsOverOnlyWhatWasWritten)
{
    WaitFreeDoubleBuffer<std::vector<int>> buffer;
    buffer.update();
    EXPECT_TRUE (buffer.read().empty());
    buffer.write ({ 1 });
    EXPECT_TRUE (buffer.read().empty()); // not before the reader asks
    buffer.update();
    EXPECT_EQ (buffer.read(), std::vector<int> { 1 });
    buffer.write ({ 2 });
    buffer.write ({ 3 });
    buffer.update();
    EXPECT_EQ (buffer.read(), std::vector<int> { 3 });
    buffer.update(); // nothing new: the reader keeps its copy
    EXPECT_EQ (buffer.read(), std::vector<int> { 3 });
}

TEST (VodivModulation, MapEditsPublishSnapshotsToTheReader)
{
    Rack rack;
    auto& macros = rack.model().getMacros();
    int changes = 0;
    auto c = macros.maps.onChanged.connect ([&] { ++changes; });

    auto& record = addTarget (macros.getMap (0), wetKey, 0.5f);
    EXPECT_EQ (changes, 3); // added, amplitude, enabled
    record.setAmplitude (0.5f);
    record.setAmplitude (0.5f);
    EXPECT_EQ (changes, 5); // the same value still republishes

    // The reader sees nothing until it updates.
    macros.maps.sourceValues[0].store (0.8f);
    EXPECT_EQ (macros.maps.computeModValue (wetKey), 0.0f);
    macros.maps.update();
    EXPECT_NEAR (macros.maps.computeModValue (wetKey), 0.4f, 1e-6f);

    // A disabled target stays in the snapshot and contributes nothing.
    record.setEnabled (false);
    macros.maps.update();
    EXPECT_TRUE (macros.maps.hasTargets());
    EXPECT_EQ (macros.maps.computeModValue (wetKey), 0.0f);

    // Moving a curve point republishes too.
    record.setEnabled (true);
    record.getCurve().getTree().getChild (1).getChildWithName (MultiPointCurve::IDs::y).setProperty (MultiPointCurve::IDs::value, 0.5, nullptr);
    macros.maps.update();
    EXPECT_NEAR (macros.maps.computeModValue (wetKey), 0.5f * 0.8f * 0.5f, 1e-6f);
}

TEST (VodivModulation, AddingAKeyTwiceKeepsTheFirstRecordAndRemovingByNodeIsExact)
{
    ModMap map (nullptr, Polarity::unipolar);
    addTarget (map, { NodeID { 5 }, juce::Identifier ("mix") }, 0.7f);
    map.add ({ NodeID { 5 }, juce::Identifier ("mix") });
    EXPECT_FLOAT_EQ (map.find ({ NodeID { 5 }, juce::Identifier ("mix") })->getAmplitude(), 0.7f);

    addTarget (map, { NodeID { 5 }, juce::Identifier ("attack") }, 0.1f);
    addTarget (map, { NodeID { 6 }, juce::Identifier ("mix") }, 0.2f);
    addTarget (map, wetKey, 0.3f);
    map.remove ({ NodeID { 9 }, juce::Identifier ("none") }); // unknown: nothing

    remove (map, NodeID { 5 });
    ASSERT_EQ (map.getTargets().size(), 2u);
    EXPECT_NE (map.find ({ NodeID { 6 }, juce::Identifier ("mix") }), nullptr);
    EXPECT_NE (map.find (wetKey), nullptr);
}

TEST (VodivModulation, EditsAreUndoableWithAnUndoManager)
{
    juce::UndoManager undo;
    ModMap map (&undo, Polarity::bipolar);
    const ParamID key { NodeID { 3 }, juce::Identifier ("mix") };

    undo.beginNewTransaction();
    map.add (key);
    auto* record = map.find (key);
    undo.beginNewTransaction();
    record->setAmplitude (0.25f);
    undo.beginNewTransaction();
    record->setAmplitude (0.75f);
    EXPECT_TRUE (undo.undo());
    EXPECT_FLOAT_EQ (record->getAmplitude(), 0.25f);
    EXPECT_TRUE (undo.redo());
    EXPECT_FLOAT_EQ (record->getAmplitude(), 0.75f);

    // Undoing a removal brings back the very same record.
    undo.beginNewTransaction();
    map.remove (key);
    EXPECT_EQ (map.find (key), nullptr);
    EXPECT_TRUE (undo.undo());
    EXPECT_EQ (map.find (key), record);
    EXPECT_FLOAT_EQ (record->getAmplitude(), 0.75f);
    EXPECT_EQ (record->getPolarity(), Polarity::bipolar);

    // The restored record still reports its changes through the map.
    int changed = 0;
    auto c = map.onTargetChanged.connect ([&] (ModMap&, const ParamID&, MapParameters&) { ++changed; });
    record->setEnabled (true);
    EXPECT_EQ (changed, 1);
}

TEST (VodivModulation, MacroTexts)
{
    Rack rack (44100.0, 512, VodivModel::Memories::undoable);
    auto& macros = rack.model().getMacros();
    auto* undo = rack.model().getUndoManager();
    ASSERT_NE (undo, nullptr);
    EXPECT_EQ (macros.getText (0), "unnamed");

    std::vector<std::pair<bool, bool>> statuses;
    auto c = rack.model().onUndoStatus.connect ([&] (gui::UndoStatus s) { statuses.emplace_back (s.canUndo, s.canRedo); });

    undo->beginNewTransaction();
    EXPECT_TRUE (macros.setText (1, "Drive"));
    runMessages();
    ASSERT_FALSE (statuses.empty());
    EXPECT_EQ (statuses.back(), std::make_pair (true, false));
    EXPECT_EQ (macros.getText (1), "Drive");
    undo->beginNewTransaction();
    EXPECT_FALSE (macros.setText (4, "nothing"));
    EXPECT_TRUE (undo->undo());
    EXPECT_EQ (macros.getText (1), "unnamed");
    runMessages();
    EXPECT_EQ (statuses.back(), std::make_pair (false, true));
}

TEST (VodivSources, LfoRates)
{
    // 1/4 note at 120 bpm in 4/4: 2 Hz, a tenth of 20 Hz; 6/8 runs at half that.
    EXPECT_NEAR (tempoSyncedRate (12.0f / 21.0f, 120.0f, 4), 0.1f, 1e-6f);
    EXPECT_NEAR (tempoSyncedRate (12.0f / 21.0f, 120.0f, 8), 0.05f, 1e-6f);
    EXPECT_NEAR (tempoSyncedRate (12.0f / 21.0f, 0.0f, 0), tempoSyncedRate (12.0f / 21.0f, 120.0f, 1), 1e-6f);

    Rack rack;
    auto& lfos = rack.model().getLfos();
    lfos.updateSettings (0);
    EXPECT_FLOAT_EQ (lfos.records[0].frequency.load(), 0.5f); // 10 Hz
    setPlain (rackParameter (rack.processor, { 0, LfoParameter::Kind::frequencyMode }), 1.0f);
    setPlain (rackParameter (rack.processor, { 0, LfoParameter::Kind::frequency }), 0.0f); // 1/64 note: 32 Hz
    lfos.updateSettings (0);
    EXPECT_FLOAT_EQ (lfos.records[0].frequency.load(), 1.0f);
}

TEST (VodivSources, ThePhaseAdvancesBitForBitAsStepByStep)
{
    // Against the oscillator's own step, one at a time: phases across the
    // whole range (tiny, at a power of two, just below one, one itself),
    // increments of every LFO rate at common and odd sample rates, zero,
    // increments halfway between two spacings of the phase, and long runs;
    // also as the audio thread runs, with denormals flushed to zero.
    auto stepwise = [] (float phase, float increment, int steps)
    {
        for (int s = 0; s < steps; ++s)
        {
            phase = phase + increment;
            while (phase >= 1.0f)
                phase -= 1.0f;
        }
        return phase;
    };
    auto bits = [] (float v)
    {
        juce::uint32 b = 0;
        std::memcpy (&b, &v, sizeof (b));
        return b;
    };
    auto expectSame = [&] (float phase, float increment, int steps)
    {
        const float expected = stepwise (phase, increment, steps);
        const float got = advancePhase (phase, increment, steps);
        ASSERT_EQ (bits (got), bits (expected)) << "phase " << phase << " increment " << increment << " steps " << steps;
    };
    auto check = [&]
    {
        for (float phase : { 0.0f, -0.0f, 1.0e-30f, 0.25f, std::nextafter (0.5f, 0.0f), 0.5f, 0.99999994f, 1.0f })
            for (float increment : { 0.0f, -0.0f, 1.0e-9f, 0.5f / 48000.0f, 20.0f / 44100.0f, 0x1p-25f, 0x1p-25f + 0x1p-26f, 0.3f })
                for (int steps : { 0, 1, 99, 4800 })
                    expectSame (phase, increment, steps);

        juce::Random random (7);
        for (int i = 0; i < 20000; ++i)
        {
            const float phase = random.nextFloat();
            const float rate = random.nextBool() ? 20.0f * random.nextFloat() : 0.05f * random.nextFloat();
            const float increment = rate * (1.0f / (float) (8000 + random.nextInt (184000)));
            expectSame (phase, increment, 1 + random.nextInt (512));
        }
    };
    check();
    const juce::ScopedNoDenormals flushed;
    check();
}

TEST (VodivSources, LfoOutputsFollowLevelAndRestPoint)
{
    Rack rack;
    auto& lfos = rack.model().getLfos();
    for (int i = 0; i < 200; ++i)
    {
        runSubBlocks (rack.model(), 1);
        for (int l = 0; l < 2; ++l)
        {
            EXPECT_GE (lfos.getControlValue (l), 0.4f - 1e-6f);
            EXPECT_LE (lfos.getControlValue (l), 0.6f + 1e-6f);
        }
    }

    for (auto waveform : { 0.0f, 3.0f, 6.0f })
    {
        setPlain (rackParameter (rack.processor, { 1, LfoParameter::Kind::waveform }), waveform);
        setPlain (rackParameter (rack.processor, { 1, LfoParameter::Kind::level }), 0.0f);
        setPlain (rackParameter (rack.processor, { 1, LfoParameter::Kind::restPoint }), -1.0f);
        runSubBlocks (rack.model(), 3);
        EXPECT_EQ (lfos.getControlValue (1), 0.0f);
    }
}

TEST (VodivSources, RetriggerAndTransportStartResetThePhaseOnce)
{
    Rack rack;
    auto& lfos = rack.model().getLfos();
    auto& retrigger = rackParameter (rack.processor, { 1, LfoParameter::Kind::retriggerNow });
    setPlain (rackParameter (rack.processor, { 1, LfoParameter::Kind::initialPhase }), 0.25f);
    runSubBlocks (rack.model(), 3);

    setPlain (retrigger, 0.5f);
    EXPECT_FALSE (lfos.retriggerRequest[1].load());
    setPlain (retrigger, 0.51f);
    EXPECT_TRUE (lfos.retriggerRequest[1].load());

    // The phase restarts at 0.25 and runs 100 samples at 10 Hz.
    const float expected = 0.25f + 100.0f * 10.0f / 44100.0f;
    runSubBlocks (rack.model(), 1);
    EXPECT_NEAR (lfos.records[1].lfo.phase, expected, 1e-4f);
    // A request raised again while still held does not reset again.
    setPlain (retrigger, 0.52f);
    runSubBlocks (rack.model(), 1);
    EXPECT_NEAR (lfos.records[1].lfo.phase, expected + 100.0f * 10.0f / 44100.0f, 1e-4f);

    // Starting the transport resets both LFOs in the first playing sub-block.
    runSubBlocks (rack.model(), 1, 0.0f, 100, nullptr, true);
    EXPECT_NEAR (lfos.records[0].lfo.phase, 100.0f * 10.0f / 44100.0f, 1e-4f);
    runSubBlocks (rack.model(), 1, 0.0f, 100, nullptr, true);
    EXPECT_NEAR (lfos.records[0].lfo.phase, 200.0f * 10.0f / 44100.0f, 1e-4f);
}

TEST (VodivSources, EnvelopeFollowers)
{
    Rack rack;
    auto& envelopes = rack.model().getEnvelopes();
    using E = EnvelopeParameter::Kind;

    // The fastest attack reaches the sub-block's peak at once.
    runSubBlocks (rack.model(), 1, 0.3f);
    EXPECT_FLOAT_EQ (envelopes.getControlValue (0), 0.3f);

    // An input gain of 20 on a peak of 0.1 aims at 2: the follower stops at 1.
    setPlain (rackParameter (rack.processor, { 0, E::inputGain }), 20.0f);
    runSubBlocks (rack.model(), 1, 0.1f);
    EXPECT_FLOAT_EQ (envelopes.getControlValue (0), 1.0f);

    // A 10 s release falls 100 / 441000 per sub-block at 44.1 kHz.
    setPlain (rackParameter (rack.processor, { 0, E::release }), 10.0f);
    runSubBlocks (rack.model(), 1, 0.0f);
    EXPECT_NEAR (envelopes.getControlValue (0), 1.0f - 100.0f / 441000.0f, 1e-6f);
    EXPECT_NEAR (envelopes.followers[0].downLimit.load(), -1.0f / 441000.0f, 1e-10f);

    // Follower 2 reads macro 2 when its input says so.
    setPlain (rackParameter (rack.processor, { 1, E::input }), 2.0f);
    setPlain (rackParameter (rack.processor, ParameterIdentifier (1)), 0.6f);
    runSubBlocks (rack.model(), 1, 0.9f);
    EXPECT_NEAR (envelopes.getControlValue (1), 0.6f, 1e-6f);

    // A new rate keeps the times in seconds.
    const float up = envelopes.followers[0].upLimit.load();
    const float down = envelopes.followers[0].downLimit.load();
    rack.processor.prepareToPlay (88200.0, 512);
    EXPECT_FLOAT_EQ (envelopes.followers[0].upLimit.load(), up * 0.5f);
    EXPECT_FLOAT_EQ (envelopes.followers[0].downLimit.load(), down * 0.5f);
}

TEST (VodivSources, TheModelSumsEveryFamily)
{
    Rack rack;
    auto& model = rack.model();
    addTarget (model.getMacros().getMap (0), dryKey, 0.5f);
    addTarget (model.getEnvelopes().getMap (0), dryKey, 0.25f);
    setPlain (rackParameter (rack.processor, ParameterIdentifier (0)), 1.0f);
    runSubBlocks (model, 2, 1.0f);
    EXPECT_NEAR (model.computeModOnAudioThread (dryKey), 0.5f + 0.25f, 1e-6f);
    EXPECT_EQ (model.computeModOnAudioThread (wetKey), 0.0f);
}
