#include "kavi_audio_effects/delay/DelayProcessor.h"

#include "kavi_audio_effects/FilterFrequencyMapping.h"
#include "kavi_audio_effects/HostTempo.h"
#include "kavi_audio_effects/TempoMapper.h"
#include "kavi_audio_effects/plugins/TimeToneShared.h"

#include "kavi_core_framework/state/ValueTreeUpgrader.h"

#include <cmath>

namespace kavi::delay
{
namespace
{
constexpr int chunkLength = 100;

// Tells whether a stored tree holds a PARAM node with "id" "sync".
bool computeTreeContainsSyncParameter (juce::ValueTree tree)
{
    bool found = false;
    ValueTreeUpgrader::recursiveOp (ValueTreeUpgrader::makeAPVTSParamSelector ("sync"),
                                    [&found] (juce::ValueTree&) { found = true; }) (tree);
    return found;
}
} // namespace

PluginProcessor::PluginProcessor (juce::UndoManager* undoManager)
    : AudioEffectProcessor (getDefaultBusesProps()),
      parameters (*this, undoManager, "kaviDelay", constructParameters(),
                  { Parameter::allKinds.begin(), Parameter::allKinds.end() }, Parameter::numKinds, Parameter::getKey),
      oversampling (timetone::makeOversampler())
{
    scratchBuffer.clear();
    activeSmoother.reset (100);
    // The shared ranges are built here, never first on the audio thread.
    (void) Parameter::freeTimeRange();
    (void) Parameter::syncTimeRange();
}

PluginProcessor::~PluginProcessor() = default;

ModdableParameterManager::ParameterList PluginProcessor::constructParameters() const
{
    using namespace Parameter;
    using namespace parameterText;
    using plugins::FilterFrequencyMapping;
    const juce::NormalisableRange<float> unit (0.0f, 1.0f);
    auto make = [] (Kind kind, const juce::String& label, juce::NormalisableRange<float> range, float def,
                    ModdableParameter::ValueToText toText, ModdableParameter::TextToValue toValue, bool discrete = false)
    {
        return std::make_unique<ModdableParameter> (getKey (kind), getParameterKindName (kind), label, range, def,
                                                    std::move (toText), std::move (toValue), false, discrete);
    };
    auto nameAt = [] (const juce::StringArray& (*names)())
    {
        return [names] (float v)
        {
            const int i = roundHalfEven (v);
            return juce::isPositiveAndBelow (i, names().size()) ? names()[i] : juce::String();
        };
    };
    auto switchText = [] (const char* on, const char* off) { return [on, off] (float v) { return juce::String (v >= 0.5f ? on : off); }; };
    auto containsText = [] (const char* word) { return [word] (const juce::String& t) { return t.containsIgnoreCase (word) ? 1.0f : 0.0f; }; };
    const auto* self = this;
    auto syncMode = [self] { return self->parameters.getParameterValue (Parameter::sync) >= 0.5f; };
    auto model = [self] { return static_cast<int> (self->parameters.getParameterValue (Parameter::delayModel)); };

    ModdableParameterManager::ParameterList list;
    list.push_back (make (delayModel, {}, { 0.0f, 2.0f, 1.0f }, 0.0f, nameAt (getModelNames),
                          [] (const juce::String& t) { return static_cast<float> (juce::jmax (0, getModelNames().indexOf (t))); }, true));
    list.push_back (make (feedbackFXPosition, {}, { 0.0f, 2.0f, 1.0f }, 1.0f, nameAt (getPositionNames),
                          [] (const juce::String& t)
                          {
                              const int i = getPositionNames().indexOf (t);
                              return static_cast<float> (i < 0 ? 1 : i);
                          },
                          true));
    list.push_back (make (pingPong, {}, unit, 0.0f, switchText ("Pong", "Straight"), containsText ("Pong")));
    list.push_back (make (active, {}, unit, 1.0f, activeToText, textToActive));
    list.push_back (make (trails, {}, unit, 0.0f, switchText ("Trails", "Input"), containsText ("Trails")));
    list.push_back (make (delaySlewTime, "%", unit, 0.25f, percentToText, textToPercent));
    list.push_back (make (delayTime, {}, unit, 0.5f,
                          [syncMode] (float v) { return delayTimeToText (v, syncMode()); },
                          [syncMode] (const juce::String& t) { return textToDelayTime (t, syncMode()); }, true));
    list.push_back (make (sync, {}, unit, 1.0f, switchText ("Sync", "Free"), containsText ("Sync"), true));
    list.push_back (make (delayOffset, " msec", { -25.0f, 25.0f }, 0.0f,
                          [] (float v) { return juce::String (roundHalfEven (v)); },
                          [] (const juce::String& t) { return static_cast<float> (leadingInteger (t)); }));
    list.push_back (make (delayWidth, "%", unit, 1.0f, percentToText, textToPercent));
    list.push_back (make (feedback, "%", { 0.0f, 1.5f }, 0.1f, percentToText,
                          [] (const juce::String& t) { return leadingNumber (t) / 100.0f; }));
    list.push_back (make (xfeedback, "%", unit, 0.25f, percentToText, textToPercent));
    list.push_back (make (delayTone, {}, unit, 1.0f,
                          [model] (float v) { return toneToText (v, model()); },
                          [model] (const juce::String& t) { return textToTone (t, model()); }));
    list.push_back (make (feedbackLowPass, {}, unit, 1.0f, FilterFrequencyMapping::proportionToText, FilterFrequencyMapping::textToProportion));
    list.push_back (make (feedbackHighPass, {}, unit, 0.0f, FilterFrequencyMapping::proportionToText, FilterFrequencyMapping::textToProportion));
    list.push_back (make (feedbackDrive, {}, { -24.0f, 24.0f }, 0.0f, decibelsToText, leadingNumber));
    list.push_back (make (inputGain, {}, { -60.0f, 12.0f }, 0.0f, decibelsToText, leadingNumber));
    list.push_back (make (mix, "%", unit, 0.4f, percentToText, textToPercent));
    return list;
}

juce::ValueTree PluginProcessor::upgradeStoredTree (juce::ValueTree tree)
{
    if (computeTreeContainsSyncParameter (tree))
        return tree;
    ValueTreeUpgrader::updateValueOp (ValueTreeUpgrader::makeAPVTSParamSelector ("delayTime"), "value",
                                      [] (juce::var old)
                                      {
                                          const double position = static_cast<double> (old) / 21.0;
                                          return juce::var (juce::jlimit (0.0, 1.0, std::isfinite (position) ? position : 0.0));
                                      }) (tree);
    return tree;
}

void PluginProcessor::setState (ModdableParameterManager::StoredState stored)
{
    stored.install (parameters, &PluginProcessor::upgradeStoredTree);
}

const std::vector<NamedControlKind>& PluginProcessor::getControlLayout() const
{
    static const std::vector<NamedControlKind> layout {
        { "delayModel", 1 }, { "feedbackFXPosition", 1 }, { "delaySlewTime", 0 }, { "delayTime", 0 }, { "sync", 2 },
        { "delayOffset", 0 }, { "delayWidth", 0 }, { "feedback", 0 }, { "xfeedback", 0 }, { "delayTone", 0 },
        { "feedbackLowPass", 0 }, { "feedbackHighPass", 0 }, { "feedbackDrive", 0 }, { "inputGain", 0 }, { "mix", 0 },
        { "pingPong", 2 }, { "active", 2 }, { "trails", 2 }
    };
    return layout;
}

float PluginProcessor::delayTimeMs (float timeValue, float syncValue, float bpm, int denominator) noexcept
{
    using plugins::TempoMapper;
    if (syncValue < 0.5f)
        return Parameter::freeTimeRange().convertFrom0to1 (timeValue);
    const int index = timetone::roundHalfEven (Parameter::syncTimeRange().convertFrom0to1 (timeValue));
    float length = TempoMapper::beatPowerToNoteLength (TempoMapper::divisionToBeatPower (index));
    const float t = bpm > 0.0f ? bpm : 120.0f;
    if (length <= 0.0f)
        length = 4.0f;
    const float d = static_cast<float> (denominator > 0 ? denominator : 1);
    return length * d * (60.0f / t) * 1000.0f;
}

void PluginProcessor::raiseEngineFlags() noexcept
{
    // Everything the engine derives from the rate (glide rates, tone and
    // output filters, hold periods, delay lengths in samples) is handed over
    // again at the next sub-block; the trails switch keeps its own rule.
    for (auto kind : Parameter::allKinds)
        if (kind != Parameter::trails)
            parameters.updateFlags[kind].store (true);
}

void PluginProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    if (std::abs (sampleRate - lastSampleRate) < 1.0e-6 && maximumBlockSize == lastBlockSize)
        return;
    lastSampleRate = sampleRate;
    lastBlockSize = maximumBlockSize;
    engine.prepare (sampleRate, maximumBlockSize);
    timetone::prepareOversampler (*oversampling, maximumBlockSize, *this);
    scratchBuffer.setSize (2, juce::jmax (maximumBlockSize, 200));
    raiseEngineFlags();
}

void PluginProcessor::reset()
{
    // A render starts with the effect on or off as set, not fading in.
    activeSmoother.setCurrentAndTargetValue (parameters.getParameterValue (Parameter::active) > 0.5f && ! bypassed ? 1.0f : 0.0f);
    timetone::clearBuffer (scratchBuffer);
    engine.reset();
    if (lastBlockSize > 0)
        oversampling->reset();
    trailsGateTarget = 1.0f;
    raiseEngineFlags();
}

void PluginProcessor::updateSettings()
{
    using namespace Parameter;
    auto consume = [this] (Kind kind) { return parameters.consumeUpdateFlag (kind); };
    auto value = [this] (Kind kind) { return parameters.getParameterValue (kind); };
    const auto range = plugins::FilterFrequencyMapping::getFrequencyRange();

    if (consume (delayTone))
        settings.character = value (delayTone);
    if (consume (delayOffset))
        settings.offsetMs = value (delayOffset);
    if (consume (delaySlewTime))
        settings.slew = value (delaySlewTime);
    if (consume (feedback))
        settings.feedback = value (feedback);
    if (consume (xfeedback))
        settings.crossFeed = 1.0f - value (xfeedback);
    if (consume (delayWidth))
        settings.width = value (delayWidth);
    if (consume (inputGain))
        settings.driveDb = value (inputGain);
    if (consume (feedbackDrive))
        settings.feedbackDriveDb = value (feedbackDrive);
    if (consume (pingPong))
        settings.pingPong = value (pingPong) >= 0.5f;
    if (consume (delayModel))
        settings.model = timetone::roundHalfEven (value (delayModel));
    if (consume (feedbackFXPosition))
        settings.feedbackFxPosition = timetone::roundHalfEven (value (feedbackFXPosition));
    if (consume (mix))
        settings.mix = value (mix);
    const bool timeChanged = consume (delayTime);
    if (consume (sync) || timeChanged)
        settings.delayTimeMs = delayTimeMs (value (delayTime), value (sync), tempo, timeSigDenominator);
    if (consume (feedbackLowPass))
        settings.lowPassHz = range.convertFrom0to1 (value (feedbackLowPass));
    if (consume (feedbackHighPass))
        settings.highPassHz = range.convertFrom0to1 (value (feedbackHighPass));
    if (consume (trails))
        trailsGateTarget = value (trails) >= 0.5f ? 0.0f : 1.0f;
    consume (active);
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const bool on = parameters.getParameterValue (Parameter::active) > 0.5f && ! bypassed;
    timetone::setActiveTarget (activeSmoother, on ? 1.0f : 0.0f);
    if (! on && activeSmoother.getCurrentValue() == 0.0f)
    {
        if (wasProcessing)
        {
            reset();
            wasProcessing = false;
        }
        return;
    }
    wasProcessing = true;
    if (lastBlockSize <= 0 || buffer.getNumChannels() == 0)
        return; // not prepared

    juce::ScopedNoDenormals noDenormals;

    const auto host = effects::HostTempo::read (getPlayHead());
    if (host.numerator != timeSigNumerator || host.denominator != timeSigDenominator || std::abs (host.bpm - tempo) >= 1.0e-6f)
    {
        timeSigNumerator = host.numerator;
        timeSigDenominator = host.denominator;
        tempo = host.bpm;
        parameters.updateFlags[Parameter::delayTime].store (true);
    }
    if (! wasPlaying && host.isPlaying)
        engine.reset();
    wasPlaying = host.isPlaying;

    for (int start = 0; start < buffer.getNumSamples(); start += lastBlockSize)
        processSegment (buffer, start, juce::jmin (lastBlockSize, buffer.getNumSamples() - start));
}

void PluginProcessor::processSegment (juce::AudioBuffer<float>& buffer, int start, int n)
{
    timetone::StereoView io (buffer, start);
    float* inputs[2] = { io.left, io.right };
    juce::dsp::AudioBlock<float> hostBlock (inputs, 2, static_cast<size_t> (n));
    auto up = oversampling->processSamplesUp (hostBlock);
    float* u[2] = { up.getChannelPointer (0), up.getChannelPointer (1) };
    float* s[2] = { scratchBuffer.getWritePointer (0), scratchBuffer.getWritePointer (1) };
    const int total = 2 * n;

    for (int pos = 0; pos < total; pos += chunkLength)
    {
        const int m = juce::jmin (chunkLength, total - pos);
        if (parameters.anyUpdateFlagRaised())
        {
            updateSettings();
            engine.applySettings (settings);
        }

        const float step = (trailsGateTarget - trailsGate) / static_cast<float> (m);
        if (std::abs (step) < 1.0e-6f)
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::multiply (s[ch], u[ch] + pos, trailsGate, m);
        }
        else
        {
            for (int i = 0; i < m; ++i)
            {
                trailsGate += step;
                s[0][i] = u[0][pos + i] * trailsGate;
                s[1][i] = u[1][pos + i] * trailsGate;
            }
            trailsGate = trailsGateTarget;
        }

        engine.processSubBlock (s[0], s[1], u[0] + pos, u[1] + pos, m);
    }

    juce::dsp::AudioBlock<float> down (s, 2, static_cast<size_t> (n));
    oversampling->processSamplesDown (down);
    timetone::writeFadedOutput (io, s[0], s[1], n, activeSmoother);
}
} // namespace kavi::delay
