#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

namespace kavi
{
/** Every kind of plug-in the system can name. The values are stored in saved
    states (through their identifiers) and must never change. */
enum class PluginType : int32_t
{
    None = 0,
    Halvern = 1,
    Halvern2 = 2,
    Ombrelith = 3,
    Volume = 4,
    StereoPan = 5,
    Limiter = 6,
    QuibbArpeggiator = 7,
    QuibbChordGenerator = 8,
    KelvaneArpeggiator = 9,
    KelvaneChordGenerator = 10,
    KelvaneGrooveGen = 11,
    Transposer = 12,
    MPECompatibilityCheater = 13,
    MidiInspector = 14,
    Vodiv = 15,
    Velmar2 = 16,
    Quorin2 = 17,
    TestableSynth = 18,
    TAVEMBaritoneSax = 19,
    TAVEMTenorSax = 20,
    TAVEMAltoSax = 21,
    TAVEMSopranoSax = 22,
    TAVEMBassClarinet = 23,
    TAVEMClarinet = 24,
    TAVEMContraBassoon = 25,
    TAVEMBassoon = 26,
    TAVEMEnglishHorn = 27,
    TAVEMOboe = 28,
    TAVEMBassFlute = 29,
    TAVEMAltoFlute = 30,
    TAVEMFlute = 31,
    TAVEMPiccolo = 32,
    TAVEMCello = 33,
    TAVEMViola = 34,
    TAVEMViolin = 35,
    TAVEMDoubleBass = 36
};

/** The fixed table of plug-in types: display name, identifier (the type of a
    chained plug-in's node in the chain tree) and unique id of each type. */
struct PluginTypeHelpers
{
    struct TypeData
    {
        PluginType type;
        juce::String name;
        juce::Identifier identifier;
        uint32_t uid;
    };

    static constexpr size_t numTypes = 37;
    using Table = std::array<TypeData, numTypes>;

    /** The whole table, built on first use. */
    static const Table& getAllTypesData();

    /** Lookups return a copy of the first matching row, or of row 0 (the
        "TAVEM BaritoneSax" row) when nothing matches. */
    static TypeData getFromType (PluginType type);
    static TypeData getFromName (const juce::String& text);
    static TypeData getFromIdentifier (juce::Identifier id);

    static bool isSynthPlugin (PluginType type);
    static bool isMidiEffectPlugin (PluginType type);
    static bool isAudioEffectPlugin (PluginType type);

    /** "TAVEM" for the TAVEM instruments, the display name otherwise. */
    static juce::String getUserFriendlyPluginTypeName (PluginType type);

    template <typename Container>
    static juce::StringArray getPluginTypeNames (const Container& types)
    {
        juce::StringArray names;
        for (auto type : types)
            names.add (getUserFriendlyPluginTypeName (type));
        return names;
    }
};
} // namespace kavi
