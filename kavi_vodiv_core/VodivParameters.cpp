#include "kavi_vodiv_core/VodivParameters.h"

#include "kavi_audio_effects/TempoMapper.h"

#include <map>
#include <stdexcept>

namespace kavi::vodiv
{
const std::vector<LfoParameter::Kind> LfoParameter::allKinds {
    Kind::waveform, Kind::frequency, Kind::level, Kind::frequencyMode, Kind::restPoint, Kind::initialPhase, Kind::retriggerNow
};
const std::vector<EnvelopeParameter::Kind> EnvelopeParameter::allKinds { Kind::attack, Kind::release, Kind::input, Kind::inputGain };
const juce::Identifier Parameters::treeType { "ChainModel" };

namespace
{
template <typename Key>
const juce::Identifier& lookUp (const std::map<Key, juce::Identifier>& table, const Key& key)
{
    const auto it = table.find (key);
    if (it == table.end())
        throw std::out_of_range ("map::at:  key not found");
    return it->second;
}

const char* lfoKindName (LfoParameter::Kind kind)
{
    static const char* names[] = { "Waveform", "Frequency", "Level", "Frequency Mode", "Rest Point", "Initial Phase", "Retrigger Now" };
    return names[(int) kind];
}

const char* envelopeKindName (EnvelopeParameter::Kind kind)
{
    static const char* names[] = { "Attack", "Release", "Input", "Input Gain" };
    return names[(int) kind];
}

using Ptr = std::unique_ptr<ModdableParameter>;
using ToText = ModdableParameter::ValueToText;
using ToValue = ModdableParameter::TextToValue;

Ptr makeParameter (const juce::Identifier& id, juce::NormalisableRange<float> range, float defaultValue,
                   ToText toText = {}, ToValue toValue = {}, bool meta = false, bool discrete = false,
                   const juce::String& label = {})
{
    return std::make_unique<ModdableParameter> (id.toString(), id.toString(), label, range, defaultValue,
                                                std::move (toText), std::move (toValue), meta, discrete);
}

juce::String stripSuffix (const juce::String& text, const char* suffix)
{
    return text.replace (suffix, "", true).trim();
}

void appendLfoParameters (ModdableParameterManager::ParameterList& list, int lfo)
{
    using K = LfoParameter::Kind;
    const juce::NormalisableRange<float> unit (0.0f, 1.0f);

    auto waveform = makeParameter (ParameterIdentifier (lfo, K::waveform), { 0.0f, 6.0f, 1.0f }, 0.0f,
                                   [] (float v)
                                   {
                                       const int i = parameterText::roundHalfEven (v);
                                       return juce::isPositiveAndBelow (i, getLfoWaveformNames().size()) ? getLfoWaveformNames()[i] : juce::String();
                                   },
                                   [] (const juce::String& t) { return (float) juce::jmax (0, getLfoWaveformNames().indexOf (t)); },
                                   false, true);

    auto mode = makeParameter (ParameterIdentifier (lfo, K::frequencyMode), unit, 0.0f,
                               [] (float v) { return juce::String (v < 0.5f ? "Hz" : "Tempo"); },
                               [] (const juce::String& t) { return t.containsIgnoreCase ("Tempo") ? 1.0f : 0.0f; });

    // The frequency's text follows the mode: hertz, or a tempo division.
    const ModdableParameter* modeParameter = mode.get();
    const float lastDivision = (float) (plugins::TempoMapper::getTempoDivisions().size() - 1);
    auto frequency = makeParameter (ParameterIdentifier (lfo, K::frequency), unit, 0.5f,
                                    [modeParameter, lastDivision] (float v)
                                    {
                                        if (modeParameter->getValue() < 0.5f)
                                            return juce::String (v * 20.0f) + " Hz";
                                        const int i = parameterText::roundHalfEven (v * lastDivision);
                                        const auto& divisions = plugins::TempoMapper::getTempoDivisions();
                                        return juce::isPositiveAndBelow (i, divisions.size()) ? divisions[i] : juce::String();
                                    },
                                    [modeParameter, lastDivision] (const juce::String& t)
                                    {
                                        if (modeParameter->getValue() < 0.5f)
                                            return stripSuffix (t, " Hz").getFloatValue() / 20.0f;
                                        const int i = plugins::TempoMapper::getTempoDivisions().indexOf (t);
                                        return i < 0 ? 0.0f : (float) i / lastDivision;
                                    });

    auto level = makeParameter (ParameterIdentifier (lfo, K::level), unit, 0.2f);
    auto rest = makeParameter (ParameterIdentifier (lfo, K::restPoint), { -1.0f, 1.0f }, 0.0f);
    auto phase = makeParameter (ParameterIdentifier (lfo, K::initialPhase), unit, 0.0f);
    auto retrigger = makeParameter (ParameterIdentifier (lfo, K::retriggerNow), unit, 0.0f,
                                    [] (float v) { return juce::String (v < 0.5f ? "Off" : "On"); },
                                    [] (const juce::String& t) { return t == "On" ? 1.0f : 0.0f; });

    list.push_back (std::move (waveform));
    list.push_back (std::move (frequency));
    list.push_back (std::move (level));
    list.push_back (std::move (mode));
    list.push_back (std::move (rest));
    list.push_back (std::move (phase));
    list.push_back (std::move (retrigger));
}

void appendEnvelopeParameters (ModdableParameterManager::ParameterList& list, int envelope)
{
    using K = EnvelopeParameter::Kind;
    const auto secondsText = [] (float v) { return juce::String (v) + " s"; };
    const auto secondsValue = [] (const juce::String& t) { return stripSuffix (t, " s").getFloatValue(); };

    list.push_back (makeParameter (ParameterIdentifier (envelope, K::attack), { 0.00001f, 10.0f }, 0.00001f,
                                   secondsText, secondsValue, false, false, "s"));
    list.push_back (makeParameter (ParameterIdentifier (envelope, K::release), { 0.00001f, 10.0f }, 0.00001f,
                                   secondsText, secondsValue, false, false, "s"));
    list.push_back (makeParameter (ParameterIdentifier (envelope, K::input), { 0.0f, 4.0f, 1.0f }, 0.0f,
                                   [] (float v) { return v == 0.0f ? juce::String ("Audio") : "Macro " + juce::String ((int) v); },
                                   {}, false, true));
    list.push_back (makeParameter (ParameterIdentifier (envelope, K::inputGain), { 0.05f, 20.0f }, 1.0f,
                                   [] (float v) { return juce::String (v, 2); },
                                   [] (const juce::String& t) { return parameterText::leadingNumber (t); }));
}
} // namespace

//==============================================================================
ParameterIdentifier::ParameterIdentifier (int macroIndex)
    : identifier (lookUp (*[]
                          {
                              static const std::map<int, juce::Identifier> table = []
                              {
                                  std::map<int, juce::Identifier> t;
                                  for (int i = 0; i < numMacros; ++i)
                                      t.emplace (i, juce::Identifier ("Macro " + juce::String (i + 1)));
                                  return t;
                              }();
                              return &table;
                          }(),
                          macroIndex))
{
}

ParameterIdentifier::ParameterIdentifier (int lfoIndex, LfoParameter::Kind kind)
    : identifier (lookUp (*[]
                          {
                              static const std::map<std::pair<int, int>, juce::Identifier> table = []
                              {
                                  std::map<std::pair<int, int>, juce::Identifier> t;
                                  for (int i = 0; i < LfoParameter::numLfos; ++i)
                                      for (auto k : LfoParameter::allKinds)
                                          t.emplace (std::make_pair (i, (int) k),
                                                     juce::Identifier ("LFO " + juce::String (i + 1) + " " + lfoKindName (k)));
                                  return t;
                              }();
                              return &table;
                          }(),
                          std::make_pair (lfoIndex, (int) kind)))
{
}

ParameterIdentifier::ParameterIdentifier (int envelopeIndex, EnvelopeParameter::Kind kind)
    : identifier (lookUp (*[]
                          {
                              static const std::map<std::pair<int, int>, juce::Identifier> table = []
                              {
                                  std::map<std::pair<int, int>, juce::Identifier> t;
                                  for (int i = 0; i < EnvelopeParameter::numEnvelopes; ++i)
                                      for (auto k : EnvelopeParameter::allKinds)
                                          t.emplace (std::make_pair (i, (int) k),
                                                     juce::Identifier ("Envelope " + juce::String (i + 1) + " " + envelopeKindName (k)));
                                  return t;
                              }();
                              return &table;
                          }(),
                          std::make_pair (envelopeIndex, (int) kind)))
{
}

ParameterIdentifier::ParameterIdentifier (WetDryParameter::Kind kind)
    : identifier (lookUp (*[]
                          {
                              static const std::map<int, juce::Identifier> table {
                                  { 0, juce::Identifier ("Master Wet") }, { 1, juce::Identifier ("Master Dry") }
                              };
                              return &table;
                          }(),
                          (int) kind))
{
}

ParameterIdentifier::ParameterIdentifier (ActiveParameter)
    : identifier ([]() -> const juce::Identifier&
                  {
                      static const juce::Identifier active ("Master Active");
                      return active;
                  }())
{
}

//==============================================================================
const juce::StringArray& getLfoWaveformNames()
{
    static const juce::StringArray names { "Sine", "Square", "Rising Sawtooth", "Falling Sawtooth", "Triangle", "Random", "Random Sample & Hold" };
    return names;
}

ModdableParameterManager::ParameterList LfosInfo::createParameters()
{
    ModdableParameterManager::ParameterList list;
    for (int i = 0; i < LfoParameter::numLfos; ++i)
        appendLfoParameters (list, i);
    return list;
}

ModdableParameterManager::ParameterList EnvelopesInfo::createParameters()
{
    ModdableParameterManager::ParameterList list;
    for (int i = 0; i < EnvelopeParameter::numEnvelopes; ++i)
        appendEnvelopeParameters (list, i);
    return list;
}

namespace
{
ModdableParameterManager::ParameterList createAllParameters()
{
    ModdableParameterManager::ParameterList list;
    for (int i = 0; i < ParameterIdentifier::numMacros; ++i)
        list.push_back (makeParameter (ParameterIdentifier (i), { 0.0f, 1.0f }, 0.0f, {}, {}, true));

    for (auto* family : { &LfosInfo::createParameters, &EnvelopesInfo::createParameters })
        for (auto& p : family())
            list.push_back (std::move (p));

    const auto percentText = [] (float v) { return juce::String (v * 100.0f) + " %"; };
    const auto percentValue = [] (const juce::String& t) { return stripSuffix (t, " %").getFloatValue() / 100.0f; };
    list.push_back (makeParameter (ParameterIdentifier (WetDryParameter::Kind::wet), { 0.0f, 1.0f }, 1.0f, percentText, percentValue));
    list.push_back (makeParameter (ParameterIdentifier (WetDryParameter::Kind::dry), { 0.0f, 1.0f }, 0.0f, percentText, percentValue));
    list.push_back (makeParameter (ParameterIdentifier (ActiveParameter {}), { 0.0f, 1.0f }, 0.0f,
                                   [] (float v) { return juce::String (v < 0.5f ? "Active" : "Inactive"); }));
    return list;
}
} // namespace

Parameters::Parameters (juce::AudioProcessor& processor, juce::UndoManager* undoManager)
    : ModdableParameterManager (processor, undoManager, treeType, createAllParameters()),
      list (parameters)
{
}

ModdableParameter* Parameters::find (const juce::Identifier& id) const noexcept
{
    for (auto* p : parameters)
        if (p->getId() == id)
            return p;
    return nullptr;
}

ModdableParameter& Parameters::get (const ParameterIdentifier& id) const
{
    auto* p = find (id.get());
    jassert (p != nullptr);
    return *p;
}
} // namespace kavi::vodiv
