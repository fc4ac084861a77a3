#include "kavi_internal_plugins/PluginTypes.h"

namespace kavi
{
namespace
{
PluginTypeHelpers::Table buildTable()
{
    using T = PluginType;
    struct Row
    {
        T type;
        const char* name;
        const char* identifier;
        uint32_t uid;
    };

    // Row order matters: lookups take the first match and fall back to row 0.
    static const Row rows[] = {
        { T::TAVEMBaritoneSax, "TAVEM BaritoneSax", "TAVEMBaritoneSax", 0x7E543209u },
        { T::TAVEMTenorSax, "TAVEM TenorSax", "TAVEMTenorSax", 0x7E54320Au },
        { T::TAVEMAltoSax, "TAVEM AltoSax", "TAVEMAltoSax", 0x7E54320Bu },
        { T::TAVEMSopranoSax, "TAVEM SopranoSax", "TAVEMSopranoSax", 0x7E54320Cu },
        { T::TAVEMBassClarinet, "TAVEM BassClarinet", "TAVEMBassClarinet", 0x7E54320Du },
        { T::TAVEMClarinet, "TAVEM Clarinet", "TAVEMClarinet", 0x7E54320Eu },
        { T::TAVEMContraBassoon, "TAVEM ContraBassoon", "TAVEMContraBassoon", 0x7E54320Fu },
        { T::TAVEMBassoon, "TAVEM Bassoon", "TAVEMBassoon", 0x7E543210u },
        { T::TAVEMEnglishHorn, "TAVEM EnglishHorn", "TAVEMEnglishHorn", 0x7E543211u },
        { T::TAVEMOboe, "TAVEM Oboe", "TAVEMOboe", 0x7E543212u },
        { T::TAVEMBassFlute, "TAVEM BassFlute", "TAVEMBassFlute", 0x7E543213u },
        { T::TAVEMAltoFlute, "TAVEM AltoFlute", "TAVEMAltoFlute", 0x7E543214u },
        { T::TAVEMFlute, "TAVEM Flute", "TAVEMFlute", 0x7E543215u },
        { T::TAVEMPiccolo, "TAVEM Piccolo", "TAVEMPiccolo", 0x7E543216u },
        { T::TAVEMCello, "TAVEM Cello", "TAVEMCello", 0x7E543217u },
        { T::TAVEMViola, "TAVEM Viola", "TAVEMViola", 0x7E543218u },
        { T::TAVEMViolin, "TAVEM Violin", "TAVEMViolin", 0x7E543219u },
        { T::TAVEMDoubleBass, "TAVEM DoubleBass", "TAVEMDoubleBass", 0x7E543220u },
        { T::None, "None", "None", 0xFFFFFFFFu },
        { T::Halvern, "Halvern", "Halvern", 0x7E543200u },
        { T::Ombrelith, "Ombrelith", "Ombrelith", 0x7E543201u },
        { T::Volume, "Volume", "Volume", 0x7E543202u },
        { T::StereoPan, "StereoPan", "StereoPan", 0x7E543203u },
        { T::Limiter, "Limiter", "Limiter", 0x7E543204u },
        { T::QuibbArpeggiator, "QuibbArpeggiator", "QuibbArpeggiator", 0x7E543205u },
        { T::QuibbChordGenerator, "QuibbChordGenerator", "QuibbChordGenerator", 0x7E543206u },
        { T::MPECompatibilityCheater, "MPECompatibilityCheater", "MPECompatibilityCheater", 0x7E543207u },
        { T::Vodiv, "Vodiv", "Vodiv", 0x7E543208u },
        { T::Velmar2, "Velmar2", "Velmar2", 0x7E543221u },
        { T::Quorin2, "Quorin2", "Quorin2", 0x7E543222u },
        { T::KelvaneArpeggiator, "KelvaneArpeggiator", "KelvaneArpeggiator", 0x7E543223u },
        { T::KelvaneChordGenerator, "KelvaneChordGenerator", "KelvaneChordGenerator", 0x7E543224u },
        { T::MidiInspector, "MidiInspector", "MidiInspector", 0x7E543225u },
        { T::Transposer, "Transposer", "Transposer", 0x7E543226u },
        { T::Halvern2, "Halvern2", "Halvern2", 0x7E543227u },
        { T::KelvaneGrooveGen, "KelvaneGrooveGen", "KelvaneGrooveGen", 0x7E543228u },
        { T::TestableSynth, "TestableSynth", "TestableSynth", 0xFFFFFFFEu },
    };
    static_assert (sizeof (rows) / sizeof (rows[0]) == PluginTypeHelpers::numTypes);

    PluginTypeHelpers::Table table;
    for (size_t i = 0; i < PluginTypeHelpers::numTypes; ++i)
        table[i] = { rows[i].type, juce::String (rows[i].name), juce::Identifier (rows[i].identifier), rows[i].uid };
    return table;
}

template <typename Predicate>
PluginTypeHelpers::TypeData findFirst (Predicate&& matches)
{
    const auto& table = PluginTypeHelpers::getAllTypesData();
    for (const auto& row : table)
        if (matches (row))
            return row;
    return table[0];
}

bool isTavem (PluginType type)
{
    const auto value = static_cast<int32_t> (type);
    return value >= static_cast<int32_t> (PluginType::TAVEMBaritoneSax)
           && value <= static_cast<int32_t> (PluginType::TAVEMDoubleBass);
}
} // namespace

const PluginTypeHelpers::Table& PluginTypeHelpers::getAllTypesData()
{
    static const Table table = buildTable();
    return table;
}

PluginTypeHelpers::TypeData PluginTypeHelpers::getFromType (PluginType type)
{
    return findFirst ([type] (const TypeData& row) { return row.type == type; });
}

PluginTypeHelpers::TypeData PluginTypeHelpers::getFromName (const juce::String& text)
{
    return findFirst ([&text] (const TypeData& row) { return row.name.equalsIgnoreCase (text); });
}

PluginTypeHelpers::TypeData PluginTypeHelpers::getFromIdentifier (juce::Identifier id)
{
    return findFirst ([&id] (const TypeData& row) { return row.identifier == id; });
}

bool PluginTypeHelpers::isSynthPlugin (PluginType type)
{
    return type == PluginType::Halvern || type == PluginType::Halvern2 || type == PluginType::Ombrelith
           || type == PluginType::TestableSynth;
}

bool PluginTypeHelpers::isMidiEffectPlugin (PluginType type)
{
    return type == PluginType::KelvaneArpeggiator || type == PluginType::KelvaneChordGenerator
           || type == PluginType::KelvaneGrooveGen || type == PluginType::MidiInspector;
}

bool PluginTypeHelpers::isAudioEffectPlugin (PluginType type)
{
    return type == PluginType::Vodiv || type == PluginType::Volume || type == PluginType::StereoPan
           || type == PluginType::Limiter;
}

juce::String PluginTypeHelpers::getUserFriendlyPluginTypeName (PluginType type)
{
    if (isTavem (type))
        return "TAVEM";
    return getFromType (type).name;
}
} // namespace kavi
