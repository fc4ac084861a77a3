#include "kavi_vodiv_core/ModulationSources.h"

#include "kavi_audio_effects/TempoMapper.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace kavi::vodiv
{
//==============================================================================
struct MacroTextAction : juce::UndoableAction
{
    MacroTextAction (Macros& m, std::string t, int i) : macros (m), text (std::move (t)), index (i) {}

    bool perform() override
    {
        if (! juce::isPositiveAndBelow (index, Macros::numMacros))
            return false;
        std::swap (text, macros.texts[(size_t) index]);
        macros.onTextChanged (index, macros.texts[(size_t) index]);
        macros.maps.onChanged();
        return true;
    }
    bool undo() override { return perform(); }

    Macros& macros;
    std::string text;
    const int index;
};

Macros::Macros (Parameters& p, juce::UndoManager* um)
    : maps (p, um, Polarity::unipolar), parameters (p)
{
    texts.fill ("unnamed");
    for (int i = 0; i < numMacros; ++i)
        controls[(size_t) i] = &parameters.get (ParameterIdentifier (i));
}

float Macros::getControlValue (int i) const
{
    return controls[(size_t) i]->get();
}

float Macros::sampleControlValue (int i) noexcept
{
    const auto k = (size_t) i;
    if (controlInputs[k].changed ({ controls[k] }, {}))
        sampledValues[k] = controls[k]->get();
    return sampledValues[k];
}

bool Macros::setText (int index, std::string text)
{
    return performAction (maps.undoManager, std::make_unique<MacroTextAction> (*this, std::move (text), index));
}

//==============================================================================
Lfos::Lfos (Parameters& p, juce::UndoManager* um)
    : maps (p, um, Polarity::bipolar), parameters (p)
{
    for (int i = 0; i < numLfos; ++i)
    {
        auto& r = records[(size_t) i];
        r.lfo.maxRateHz = 20.0f;
        r.lfo.minRateHz = 0.0f;
        r.lfo.bipolar = true;
        r.lfo.goToStage (2); // full depth, no fade-in
        retriggerRequest[(size_t) i].store (false);

        retriggerParameters[(size_t) i] = &parameters.get (ParameterIdentifier (i, LfoParameter::Kind::retriggerNow));
        retriggerParameters[(size_t) i]->getListeners().add (*this);
        for (auto kind : LfoParameter::allKinds)
            settings[(size_t) i][(size_t) kind] = &parameters.get (ParameterIdentifier (i, kind));
    }
    setSampleRate (44100.0);
}

Lfos::~Lfos()
{
    for (auto* p : retriggerParameters)
        p->getListeners().remove (*this);
}

void Lfos::moddableParameterChanged (ModdableParameter& p)
{
    for (size_t i = 0; i < retriggerParameters.size(); ++i)
        if (&p == retriggerParameters[i] && p.get() > 0.5f)
            retriggerRequest[i].store (true);
}

float tempoSyncedRate (float t, float tempo, int denominator)
{
    const int n = plugins::TempoMapper::numDivisions;
    const int k = parameterText::roundHalfEven (t * (float) (n - 1));
    const float power = plugins::TempoMapper::divisionToBeatPower (k);
    const float wholeNotes = plugins::TempoMapper::beatPowerToNoteLength (power);
    const float b = tempo > 0.0f ? tempo : 120.0f;
    const float d = (float) juce::jmax (1, denominator);
    const float period = wholeNotes * d * 60.0f / b;
    return period > 0.0f ? 1.0f / period / 20.0f : 1.0f;
}

void Lfos::updateSettings (int i)
{
    using K = LfoParameter::Kind;
    if (! settingInputs[(size_t) i].changed (settings[(size_t) i], { bpm, (float) timeSigDenominator }))
        return; // the same settings as last time
    auto value = [&] (K kind) { return settings[(size_t) i][(size_t) kind]->get(); };

    const float t = value (K::frequency);
    const float rate = value (K::frequencyMode) < 0.5f ? t : tempoSyncedRate (t, bpm, timeSigDenominator);

    auto& r = records[(size_t) i];
    r.waveform.exchange (parameterText::roundHalfEven (value (K::waveform)));
    r.frequency.exchange (juce::jlimit (0.0f, 1.0f, rate));
    r.level.exchange (value (K::level));
    r.restPoint.exchange (value (K::restPoint));
    r.initialPhase.exchange (value (K::initialPhase));
}

void Lfos::setSampleRate (double sampleRate)
{
    for (auto& r : records)
    {
        r.lfo.secondsPerSample = (float) (1.0 / sampleRate);
        r.lfo.sampleRate = (float) sampleRate;
        r.lfo.depth.reset (sampleRate);
    }
}

float advancePhase (float phase, float increment, int steps) noexcept
{
    // One step as the oscillator takes it.
    auto step = [increment] (float p)
    {
        p = p + increment;
        while (p >= 1.0f)
            p -= 1.0f;
        return p;
    };

    // Within one binade [2^(e-1), 2^e) below 1 the phase is a whole number M
    // of its spacing u, and each rounded sum adds the same whole number J of
    // spacings (the increment's own multiple of u, rounded to the nearest)
    // as long as the sum stays inside the binade: those steps are taken at
    // once. A step that leaves the binade (or wraps), a phase too small or
    // not a number, and an increment halfway between two spacings (where the
    // rounding depends on the phase) are stepped one by one.
    if (increment == 0.0f)
        return steps > 0 ? step (phase) : phase; // after one step, every further one gives the same
    constexpr std::int64_t top = std::int64_t (1) << 24; // a binade's top, in its spacings
    while (steps > 0)
    {
        if (! (phase >= 0x1p-100f && phase < 1.0f && increment >= 0.0f))
        {
            phase = step (phase);
            --steps;
            continue;
        }
        std::uint32_t bits = 0;
        std::memcpy (&bits, &phase, sizeof (bits));
        const std::uint32_t biased = bits >> 23;                    // the phase's biased exponent
        const std::int64_t whole = (bits & 0x7fffffu) | 0x800000u; // M: the phase in spacings of 2^(biased - 150)
        // The increment in spacings: exact, a power-of-two scaling.
        const std::uint64_t scaleBits = (std::uint64_t) (1023 + 150 - (int) biased) << 52;
        double scale = 0.0;
        std::memcpy (&scale, &scaleBits, sizeof (scale));
        const double ratio = (double) increment * scale;
        const std::int64_t below = ratio < (double) top ? (std::int64_t) ratio : top;
        const double fraction = ratio - (double) below;
        if (below >= top || fraction == 0.5)
        {
            phase = step (phase);
            --steps;
            continue;
        }
        const std::int64_t nearest = below + (fraction > 0.5 ? 1 : 0);
        const std::int64_t room = top - 1 - whole; // spacings left below the binade's top
        const std::int64_t fit = nearest > 0 ? room / nearest : (std::int64_t) steps;
        const int k = (int) std::min<std::int64_t> (steps, fit);
        if (k <= 0)
        {
            phase = step (phase);
            --steps;
            continue;
        }
        const std::uint32_t next = (biased << 23) | (std::uint32_t) ((whole + k * nearest) & 0x7fffff);
        std::memcpy (&phase, &next, sizeof (phase));
        steps -= k;
    }
    return phase;
}

void Lfos::run (int i, int numSamples)
{
    auto& r = records[(size_t) i];
    int waveform = r.waveform.load();
    if (waveform < 1 || waveform > 6)
        waveform = 0;

    if (waveform != r.appliedWaveform)
    {
        r.appliedWaveform = waveform;
        r.lfo.random = waveform >= 5;
        r.lfo.randomMode = waveform == 5 ? 1 : 0;
        r.lfo.waveform = waveform < 5 ? waveform : 0;
    }

    if (r.resetPhase.load (std::memory_order_relaxed) && r.resetPhase.exchange (false))
        r.lfo.phase = r.initialPhase.load();

    const float inputs[3] = { r.frequency.load(), 0.0f, 0.0f };
    float last = 0.0f;
    auto& lfo = r.lfo;
    int s = 0;
    // Only the last sample's value is kept. With a plain waveform (no
    // random, drawn or tempo-synced state), the envelope holding and the
    // depth not ramping, the samples before it only move the phase: that is
    // done alone, with processSample's own arithmetic.
    const bool plain = ! lfo.tempoSync && ! lfo.random && ! lfo.customShape && ! lfo.depth.isSmoothing()
                       && lfo.currentStage < lfo.stages.size() && lfo.stages[lfo.currentStage].hold;
    if (plain && numSamples > 1)
    {
        const float c = std::min (std::max (inputs[0] + lfo.rateOffset, 0.0f), 1.0f);
        const float rate = lfo.minRateHz + (lfo.maxRateHz - lfo.minRateHz) * c;
        lfo.phase = advancePhase (lfo.phase, rate * lfo.secondsPerSample, numSamples - 1);
        s = numSamples - 1;
    }
    for (; s < numSamples; ++s)
        last = lfo.processSample (inputs);

    if (numSamples > 0)
    {
        const float blend = r.level.load();
        r.output.store (last * blend + (1.0f - blend) * r.restPoint.load(), std::memory_order_release);
    }
}

//==============================================================================
Envelopes::Envelopes (Parameters& p, juce::UndoManager* um)
    : maps (p, um, Polarity::unipolar), parameters (p)
{
    for (int i = 0; i < numEnvelopes; ++i)
        for (auto kind : EnvelopeParameter::allKinds)
            settings[(size_t) i][(size_t) kind] = &parameters.get (ParameterIdentifier (i, kind));
}

void Envelopes::updateSettings (int i)
{
    using K = EnvelopeParameter::Kind;
    auto& f = followers[(size_t) i];
    const auto& p = settings[(size_t) i];
    if (! settingInputs[(size_t) i].changed (p, { f.sampleRate.load() }))
        return; // the same limits and gain as last time
    const float a = p[(size_t) K::attack]->get();
    const float r = p[(size_t) K::release]->get();
    const float s = f.sampleRate.load();
    f.upLimit.exchange (1.0f / (s * a));
    f.downLimit.exchange (-1.0f / (s * r));
    f.inputGain.exchange (p[(size_t) K::inputGain]->get());
    inputSelections[(size_t) i] = getInputSelection (i);
}

void Envelopes::setSampleRate (double newRate)
{
    for (auto& f : followers)
    {
        const float ratio = f.sampleRate.load() / (float) newRate;
        f.upLimit.exchange (f.upLimit.load() * ratio);
        f.downLimit.exchange (f.downLimit.load() * ratio);
        f.sampleRate.exchange ((float) newRate);
    }
    settingInputs = {}; // the next sub-block works the limits out afresh
}

void Envelopes::follow (int i, float input, int numSamples)
{
    auto& f = followers[(size_t) i];
    float target = f.inputGain.load() * input;
    if (! std::isfinite (target))
        target = 0.0f; // a broken input must not stick the follower
    const float current = f.value.load();
    float next = current;
    if (target > current)
        next = juce::jmin (target, current + (float) numSamples * f.upLimit.load());
    else if (target < current)
        next = juce::jmax (target, current + (float) numSamples * f.downLimit.load());
    f.value.store (juce::jlimit (0.0f, 1.0f, next), std::memory_order_release);
}

int Envelopes::getInputSelection (int i) const
{
    return (int) settings[(size_t) i][(size_t) EnvelopeParameter::Kind::input]->get();
}
} // namespace kavi::vodiv
