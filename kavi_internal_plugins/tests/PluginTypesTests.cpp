#include <gtest/gtest.h>

#include "kavi_internal_plugins/PluginTypes.h"

#include <set>
#include <vector>

using kavi::PluginType;
using kavi::PluginTypeHelpers;

TEST (PluginTypes, TableHasOneRowPerTypeWithTheSerialIdScheme)
{
    const auto& table = PluginTypeHelpers::getAllTypesData();
    ASSERT_EQ (table.size(), 37u);

    std::set<int> types;
    std::set<uint32_t> uids;
    for (const auto& row : table)
    {
        types.insert (static_cast<int> (row.type));
        uids.insert (row.uid);

        const bool tavem = static_cast<int> (row.type) >= 19;
        if (tavem)
            EXPECT_EQ (row.name, "TAVEM " + row.identifier.toString().fromFirstOccurrenceOf ("TAVEM", false, false));
        else
            EXPECT_EQ (row.name, row.identifier.toString());

        if (row.type != PluginType::None && row.type != PluginType::TestableSynth)
        {
            const auto serial = row.uid - 0x7E543200u;
            EXPECT_TRUE (serial <= 0x19u || (serial >= 0x20u && serial <= 0x28u)) << row.name;
        }
    }
    EXPECT_EQ (types.size(), 37u);
    EXPECT_EQ (*types.begin(), 0);
    EXPECT_EQ (*types.rbegin(), 36);
    EXPECT_EQ (uids.size(), 37u);

    EXPECT_EQ (table[0].type, PluginType::TAVEMBaritoneSax);
    EXPECT_EQ (table[18].type, PluginType::None);
    EXPECT_EQ (table[36].type, PluginType::TestableSynth);
}

TEST (PluginTypes, LookupsTakeTheFirstMatchAndFallBackToRowZero)
{
    struct Case
    {
        const char* what;
        PluginTypeHelpers::TypeData row;
        PluginType expected;
        uint32_t expectedUid;
    };

    const std::vector<Case> cases {
        { "type out of range", PluginTypeHelpers::getFromType (static_cast<PluginType> (99)), PluginType::TAVEMBaritoneSax, 0x7E543209u },
        { "type Ombrelith", PluginTypeHelpers::getFromType (PluginType::Ombrelith), PluginType::Ombrelith, 0x7E543201u },
        { "type 36", PluginTypeHelpers::getFromType (PluginType::TAVEMDoubleBass), PluginType::TAVEMDoubleBass, 0x7E543220u },
        { "None", PluginTypeHelpers::getFromType (PluginType::None), PluginType::None, 0xFFFFFFFFu },
        { "name lower case", PluginTypeHelpers::getFromName ("ombrelith"), PluginType::Ombrelith, 0x7E543201u },
        { "name upper case", PluginTypeHelpers::getFromName ("OMBRELITH"), PluginType::Ombrelith, 0x7E543201u },
        { "identifier as name", PluginTypeHelpers::getFromName ("TAVEMAltoSax"), PluginType::TAVEMBaritoneSax, 0x7E543209u },
        { "TAVEM name", PluginTypeHelpers::getFromName ("TAVEM AltoSax"), PluginType::TAVEMAltoSax, 0x7E54320Bu },
        { "empty name", PluginTypeHelpers::getFromName (""), PluginType::TAVEMBaritoneSax, 0x7E543209u },
        { "identifier", PluginTypeHelpers::getFromIdentifier ("Volume"), PluginType::Volume, 0x7E543202u },
        { "identifier other case", PluginTypeHelpers::getFromIdentifier ("ombrelith"), PluginType::TAVEMBaritoneSax, 0x7E543209u },
        { "Halvern2", PluginTypeHelpers::getFromIdentifier ("Halvern2"), PluginType::Halvern2, 0x7E543227u },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.row.type, c.expected) << c.what;
        EXPECT_EQ (c.row.uid, c.expectedUid) << c.what;
    }
}

TEST (PluginTypes, ClassesAreFixedSets)
{
    std::set<int> synths, midiEffects, audioEffects;
    for (int t = 0; t <= 36; ++t)
    {
        const auto type = static_cast<PluginType> (t);
        if (PluginTypeHelpers::isSynthPlugin (type))
            synths.insert (t);
        if (PluginTypeHelpers::isMidiEffectPlugin (type))
            midiEffects.insert (t);
        if (PluginTypeHelpers::isAudioEffectPlugin (type))
            audioEffects.insert (t);
    }
    EXPECT_EQ (synths, (std::set<int> { 1, 2, 3, 18 }));
    EXPECT_EQ (midiEffects, (std::set<int> { 9, 10, 11, 14 }));
    EXPECT_EQ (audioEffects, (std::set<int> { 4, 5, 6, 15 }));
}

TEST (PluginTypes, UserFriendlyNames)
{
    const std::vector<PluginType> types { PluginType::TAVEMBaritoneSax, PluginType::TAVEMDoubleBass, PluginType::None,
                                          PluginType::TestableSynth, PluginType::MidiInspector };
    EXPECT_EQ (PluginTypeHelpers::getPluginTypeNames (types),
               juce::StringArray ({ "TAVEM", "TAVEM", "None", "TestableSynth", "MidiInspector" }));
}
