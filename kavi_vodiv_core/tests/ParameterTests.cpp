#include "RackFixture.h"

#include "kavi_audio_effects/TempoMapper.h"

using namespace kavi;
using namespace kavi::vodiv;
using namespace kavi::vodiv::test;

TEST (VodivParameters, IdentifiersAndTheirBadKeys)
{
    EXPECT_EQ (ParameterIdentifier (3).toString(), "Macro 4");
    EXPECT_EQ (ParameterIdentifier (1, LfoParameter::Kind::retriggerNow).toString(), "LFO 2 Retrigger Now");
    EXPECT_EQ (ParameterIdentifier (0, EnvelopeParameter::Kind::inputGain).toString(), "Envelope 1 Input Gain");
    EXPECT_EQ (ParameterIdentifier (WetDryParameter::Kind::dry).toString(), "Master Dry");
    EXPECT_EQ (ParameterIdentifier (ActiveParameter {}).toString(), "Master Active");
    // Pooled: the same identifier object for every rack.
    EXPECT_EQ (&ParameterIdentifier (2).get(), &ParameterIdentifier (2).get());

    EXPECT_THROW (ParameterIdentifier (4), std::out_of_range);
    EXPECT_THROW (ParameterIdentifier (-1), std::out_of_range);
    EXPECT_THROW (ParameterIdentifier (2, LfoParameter::Kind::level), std::out_of_range);
}

TEST (VodivParameters, ANewRackHasItsTwentyNineParametersInOrder)
{
    VodivAudioProcessor rack;
    const auto& host = rack.getParameters();
    ASSERT_EQ (host.size(), 29);

    const char* expectedIds[] = { "Macro 1", "Macro 2", "Macro 3", "Macro 4",
                                  "LFO 1 Waveform", "LFO 1 Frequency", "LFO 1 Level", "LFO 1 Frequency Mode",
                                  "LFO 1 Rest Point", "LFO 1 Initial Phase", "LFO 1 Retrigger Now",
                                  "LFO 2 Waveform", "LFO 2 Frequency", "LFO 2 Level", "LFO 2 Frequency Mode",
                                  "LFO 2 Rest Point", "LFO 2 Initial Phase", "LFO 2 Retrigger Now",
                                  "Envelope 1 Attack", "Envelope 1 Release", "Envelope 1 Input", "Envelope 1 Input Gain",
                                  "Envelope 2 Attack", "Envelope 2 Release", "Envelope 2 Input", "Envelope 2 Input Gain",
                                  "Master Wet", "Master Dry", "Master Active" };
    const float defaults[] = { 0, 0, 0, 0, 0, 0.5f, 0.2f, 0, 0, 0, 0, 0, 0.5f, 0.2f, 0, 0, 0, 0,
                               0.00001f, 0.00001f, 0, 1, 0.00001f, 0.00001f, 0, 1, 1, 0, 0 };
    for (int i = 0; i < 29; ++i)
    {
        auto* p = dynamic_cast<ModdableParameter*> (host[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->paramID, expectedIds[i]);
        EXPECT_EQ (p->getName (100), expectedIds[i]);
        EXPECT_NEAR (p->get(), defaults[i], 1e-7f) << expectedIds[i];
        EXPECT_EQ (p->isMetaParameter(), i < 4);
    }
    EXPECT_EQ (rack.getBypassParameter(), host[28]);
}

TEST (VodivParameters, TextConversions)
{
    VodivAudioProcessor rack;
    auto text = [&] (const ParameterIdentifier& id, float plain)
    {
        auto& p = rackParameter (rack, id);
        return p.getText (p.convertTo0to1 (plain), 0);
    };
    auto value = [&] (const ParameterIdentifier& id, const juce::String& t)
    {
        auto& p = rackParameter (rack, id);
        return p.convertFrom0to1 (p.getValueForText (t));
    };
    using L = LfoParameter::Kind;
    using E = EnvelopeParameter::Kind;

    EXPECT_EQ (text ({ 0, L::waveform }, 2.0f), "Rising Sawtooth");
    EXPECT_EQ (text ({ 0, L::waveform }, 6.0f), "Random Sample & Hold");
    EXPECT_EQ (rackParameter (rack, { 0, L::waveform }).valueToText (2.5f), "Rising Sawtooth");
    EXPECT_EQ (rackParameter (rack, { 0, L::waveform }).valueToText (3.5f), "Triangle");
    EXPECT_EQ (value ({ 0, L::waveform }, "Triangle"), 4.0f);
    EXPECT_EQ (value ({ 0, L::waveform }, "triangle"), 0.0f);

    EXPECT_EQ (text ({ 0, L::frequency }, 0.5f), "10 Hz");
    EXPECT_FLOAT_EQ (rackParameter (rack, { 0, L::frequency }).textToValue ("7.5 Hz"), 0.375f);
    setPlain (rackParameter (rack, { 0, L::frequencyMode }), 1.0f);
    EXPECT_EQ (text ({ 0, L::frequency }, 0.5f), plugins::TempoMapper::getTempoDivisions()[10]);
    EXPECT_FLOAT_EQ (rackParameter (rack, { 0, L::frequency }).textToValue ("1/4 note"), 12.0f / 21.0f);
    EXPECT_EQ (rackParameter (rack, { 0, L::frequency }).textToValue ("no such note"), 0.0f);
    EXPECT_EQ (text ({ 1, L::frequency }, 0.5f), "10 Hz"); // the other LFO's mode is its own

    EXPECT_EQ (text ({ 0, L::frequencyMode }, 0.0f), "Hz");
    EXPECT_EQ (rackParameter (rack, { 0, L::frequencyMode }).textToValue ("tempo"), 1.0f);
    EXPECT_EQ (text ({ 0, L::retriggerNow }, 0.6f), "On");
    EXPECT_EQ (rackParameter (rack, { 0, L::retriggerNow }).textToValue ("on"), 0.0f);

    EXPECT_EQ (text (ParameterIdentifier (WetDryParameter::Kind::wet), 1.0f), "100 %");
    EXPECT_FLOAT_EQ (rackParameter (rack, ParameterIdentifier (WetDryParameter::Kind::wet)).textToValue ("50 %"), 0.5f);
    EXPECT_EQ (text (ParameterIdentifier (ActiveParameter {}), 0.0f), "Active");
    EXPECT_EQ (text (ParameterIdentifier (ActiveParameter {}), 0.5f), "Inactive");
    EXPECT_EQ (text ({ 1, E::input }, 0.0f), "Audio");
    EXPECT_EQ (text ({ 1, E::input }, 3.0f), "Macro 3");
    EXPECT_EQ (text ({ 0, E::inputGain }, 1.0f), "1.00");
    EXPECT_EQ (text ({ 0, E::attack }, 2.5f), "2.5 s");
    EXPECT_FLOAT_EQ (rackParameter (rack, { 0, E::attack }).textToValue ("2.5 S"), 2.5f);
}

TEST (VodivEffectFactory, BuildsEveryKindAndNothingElse)
{
    struct Row
    {
        const char* identifier;
        int numParameters;
        int numInputBuses;
        const char* firstParameter;
    };
    const Row rows[] = { { "kaviCompressor", 9, 2, "attack" }, { "kaviDelay", 18, 1, "delayModel" },
                         { "kaviDistortion", 8, 1, "distortionType" }, { "kaviFilter", 12, 1, "filterType" },
                         { "kaviXYFilter", 6, 1, "filterType" }, { "kaviReverb", 12, 1, "roomSize" },
                         { "kaviRhythmGate", 5, 1, "pattern" }, { "kaviBeatRepeat", 3, 2, "repeatTime" },
                         { "kaviTapeStop", 3, 1, "speed" } };

    for (int kind = 0; kind < Effect::numKinds; ++kind)
    {
        const auto& row = rows[kind];
        auto effect = Effect::createEffect (static_cast<Effect::Kind> (kind), nullptr);
        ASSERT_NE (effect, nullptr) << kind;
        EXPECT_EQ (effect->getName(), row.identifier);
        EXPECT_EQ (Effect::getIdentifier (static_cast<Effect::Kind> (kind)), row.identifier);
        EXPECT_EQ (Effect::fromIdentifier (row.identifier), static_cast<Effect::Kind> (kind));
        const auto& parameters = effect->getModProcessorParameters().getParameters();
        ASSERT_EQ ((int) parameters.size(), row.numParameters) << row.identifier;
        EXPECT_EQ (parameters.front()->paramID, row.firstParameter);
        EXPECT_EQ (effect->getBusCount (true), row.numInputBuses) << row.identifier;
        EXPECT_EQ (effect->getBusCount (false), 1);
    }

    EXPECT_EQ (Effect::createEffect (static_cast<Effect::Kind> (9), nullptr), nullptr);
    EXPECT_EQ (Effect::createEffect (static_cast<Effect::Kind> (-1), nullptr), nullptr);
    EXPECT_FALSE (Effect::fromIdentifier ("kavicompressor").has_value());
    EXPECT_FALSE (Effect::fromIdentifier ({}).has_value());
}
