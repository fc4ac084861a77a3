#include "kavi_sound_library/Preset.h"
#include "kavi_sound_library/PresetLocations.h"
#include "kavi_core_framework/state/PresetVersion.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kavi
{
TEST (PresetVersion, TextFormAndOrder)
{
    const struct
    {
        const char* text;
        std::optional<PresetVersion> expected;
    } cases[] = {
        { "1.2.3", PresetVersion { 1, 2, 3 } },     { "0.0.0", PresetVersion { 0, 0, 0 } },
        { "10.20.30", PresetVersion { 10, 20, 30 } }, { "01.02.03", PresetVersion { 1, 2, 3 } },
        { "1.2", std::nullopt },                    { "1.2.3.4", std::nullopt },
        { " 1.2.3", std::nullopt },                 { "1.2.3 ", std::nullopt },
        { "v1.2.3", std::nullopt },                 { "-1.2.3", std::nullopt },
        { "1..3", std::nullopt },                   { "", std::nullopt },
        { "99999999999.0.0", std::nullopt }, // too large for 32 bits: unreadable, never a crash
    };
    for (const auto& c : cases)
        EXPECT_EQ (PresetVersion::fromString (c.text), c.expected) << c.text;

    EXPECT_EQ (toString ({ 1, 2, 0 }), "1.2.0");
    EXPECT_EQ (toString (*PresetVersion::fromString ("01.02.03")), "1.2.3");
    EXPECT_LT ((PresetVersion { 1, 2, 3 }), (PresetVersion { 1, 10, 0 }));
    EXPECT_LT ((PresetVersion { 0, 9, 9 }), (PresetVersion { 1, 0, 0 }));
    EXPECT_EQ ((PresetVersion { 2, 0, 0 }), (PresetVersion { 2, 0, 0 }));
    EXPECT_GE ((PresetVersion { 2, 0, 0 }), (PresetVersion { 2, 0, 0 }));
}

TEST (PresetVersion, FromTreeTellsTypeMissingAndVersion)
{
    const juce::Identifier type ("Arp"), property ("version");
    juce::ValueTree tree (type);
    EXPECT_EQ (PresetVersion::fromTree (juce::ValueTree ("Other"), type, property), std::nullopt);
    EXPECT_EQ (PresetVersion::fromTree (juce::ValueTree(), type, property), std::nullopt);
    EXPECT_EQ (PresetVersion::fromTree (tree, type, property), (PresetVersion { 0, 0, 0 }));
    tree.setProperty (property, "2.1.0", nullptr);
    EXPECT_EQ (PresetVersion::fromTree (tree, type, property), (PresetVersion { 2, 1, 0 }));
    tree.setProperty (property, "word", nullptr);
    EXPECT_EQ (PresetVersion::fromTree (tree, type, property), std::nullopt);
}

namespace
{
Preset make (PluginType type, const juce::String& name, const juce::String& extension, juce::Array<juce::Colour> colours = {})
{
    return Preset (type, name, "abcd", "pack", juce::File ("/p/x" + extension), {}, {}, {}, { 0, 0 }, {}, std::move (colours));
}
} // namespace

TEST (Preset, NamesAndGridSizes)
{
    const struct
    {
        PluginType type;
        const char* name;
        const char* extension;
        const char* cleanName;
        int gridSize;
    } cases[] = {
        { PluginType::Ombrelith, "Deep House 4x4", ".Ombrelith", "Deep House", 4 },
        { PluginType::Ombrelith, "Kit 3x3", ".Ombrelith", "Kit", 3 },
        { PluginType::Ombrelith, "Kit 4x4 2x2", ".Ombrelith", "Kit 4x4", 4 },
        { PluginType::Ombrelith, "Big Kit", ".Ombrelith", "Big Kit", 4 },
        { PluginType::Ombrelith, "Kit 3X3", ".Ombrelith", "Kit 3X3", 4 },
        { PluginType::Ombrelith, " 2x2", ".Ombrelith", "", 2 },
        { PluginType::Ombrelith, "Kick 3x3", ".OMBRELITH_single", "Kick", -1 },
        { PluginType::Vodiv, "Room 5x5", ".vodiv", "Room", -1 },
    };
    for (const auto& c : cases)
    {
        const auto preset = make (c.type, c.name, c.extension);
        EXPECT_EQ (preset.name, c.cleanName) << c.name;
        EXPECT_EQ (preset.gridSize, c.gridSize) << c.name;
    }
    EXPECT_TRUE (make (PluginType::Ombrelith, "Kick", ".ombrelith_SINGLE").isDrumPart());
    EXPECT_FALSE (make (PluginType::Ombrelith, "Kit", ".Ombrelith").isDrumPart());
}

TEST (Preset, GradientOnlyForTwoColoursOutsideKits)
{
    const auto red = juce::Colours::red, blue = juce::Colours::blue;
    const auto rack = make (PluginType::Vodiv, "Rack", ".vodiv", { red, blue });
    ASSERT_EQ (rack.gradient.getNumColours(), 2);
    EXPECT_EQ (rack.gradient.getColourAtPosition (0.0), red);
    EXPECT_EQ (rack.gradient.getColourAtPosition (1.0), blue);
    EXPECT_EQ (rack.gradient.point1, juce::Point<float> (0.0f, 1.0f));
    EXPECT_EQ (rack.gradient.point2, juce::Point<float> (1.0f, 1.0f));
    EXPECT_FALSE (rack.gradient.isRadial);

    EXPECT_EQ (make (PluginType::Vodiv, "Rack", ".vodiv", { red }).gradient.getNumColours(), 0);
    EXPECT_EQ (make (PluginType::Vodiv, "Rack", ".vodiv", { red, blue, red }).gradient.getNumColours(), 0);
    EXPECT_EQ (make (PluginType::Ombrelith, "Kit", ".Ombrelith", { red, blue }).gradient.getNumColours(), 0);
}

TEST (Preset, NoPresetAndUidOnlyPreset)
{
    const Preset none;
    EXPECT_EQ (none.type, PluginType::None);
    EXPECT_EQ (none.uidHigh, -1);
    EXPECT_EQ (none.uidLow, -1);
    EXPECT_EQ (none.gridSize, -1);
    EXPECT_EQ (none.range, juce::Range<int> (0, 0));

    const Preset byUid ("abcd", "Some Preset 2x2");
    EXPECT_EQ (byUid.uidHigh, 0xabcd);
    EXPECT_EQ (byUid.uidLow, 0);
    EXPECT_EQ (byUid.name, "Some Preset 2x2"); // not cleaned
    EXPECT_EQ (byUid.type, PluginType::None);
    EXPECT_EQ (byUid.gridSize, -1);
}

TEST (Preset, DifferentUidsNeverCompareEqual)
{
    // The keys alone would miss the sixteenth character and skip non-hex
    // characters: the uid text decides then.
    const Preset a ("0123456789abcdeX0123456789abcdef", "A"), b ("0123456789abcdeY0123456789abcdef", "B");
    const Preset c ("/presets/kit-1.Ombrelith", "C"), d ("/presets/kit-1.0mbrelith", "D");
    const Preset e ("0123456789abcdef0123456789abcdef", "E"), f ("0123456789abcde00123456789abcdef", "F");
    for (const auto& [x, y] : { std::pair (a, b), std::pair (c, d), std::pair (e, f) })
    {
        EXPECT_FALSE (x == y) << x.uid << " " << y.uid;
        EXPECT_TRUE ((x < y) != (y < x)) << x.uid << " " << y.uid;
    }

    auto sameUid = a;
    sameUid.soundpackId = "other";
    EXPECT_TRUE (sameUid == a);
}

TEST (Preset, ExtensionsAndCollections)
{
    EXPECT_EQ (PresetHelpers::getFileExtensions (PluginType::Ombrelith), juce::StringArray (".Ombrelith", ".Ombrelith_single"));
    EXPECT_TRUE (PresetHelpers::getFileExtensions (PluginType::Volume).isEmpty());
    EXPECT_TRUE (PresetHelpers::getFileExtensions (PluginType::TestableSynth).isEmpty());
    EXPECT_EQ (PresetHelpers::getFileExtensions (PluginType::TAVEMDoubleBass), juce::StringArray (".swam"));
    EXPECT_EQ (PresetHelpers::getFileExtensions (PluginType::Halvern2), juce::StringArray (".halvernpreset"));

    const auto legacy = PresetCollection::getLegacyCollection();
    EXPECT_EQ (legacy.publicId, "com.kavi.legacysounds");
    EXPECT_EQ (legacy.name, "No Soundpack");
    EXPECT_EQ (legacy.kind, PresetCollection::Kind::legacy);
    EXPECT_TRUE (legacy.presets.empty());
    EXPECT_FALSE (legacy.canBeRemoved);

    std::vector<PresetCollection> packs (4);
    const char* names[] = { "beta", "Beta", "alpha", "Alpha" };
    for (size_t i = 0; i < 4; ++i)
        packs[i].name = names[i];
    std::sort (packs.begin(), packs.end());
    EXPECT_EQ (packs[0].name, "Alpha");
    EXPECT_EQ (packs[1].name, "Beta");
    EXPECT_EQ (packs[2].name, "alpha");
    EXPECT_EQ (packs[3].name, "beta");
}

TEST (PresetLocations, FoldersPerType)
{
    EXPECT_EQ (PresetLocations::get2019FactoryLocations (PluginType::Halvern2), PresetLocations::get2019FactoryLocations (PluginType::Halvern));
    for (auto type : { PluginType::KelvaneChordGenerator, PluginType::KelvaneGrooveGen, PluginType::Volume, PluginType::MidiInspector,
                       PluginType::TAVEMCello })
        EXPECT_TRUE (PresetLocations::get2019FactoryLocations (type).empty()) << (int) type;

    const auto shared = juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory).getChildFile ("KAVI");
    EXPECT_EQ (PresetLocations::get2019FactoryLocations (PluginType::Vodiv), std::vector<juce::File> { shared.getChildFile ("Effects/Presets") });
    EXPECT_EQ (PresetLocations::getSoundpackLocation(), shared.getChildFile ("Soundpacks"));

    const auto velmar = PresetLocations::getLegacyFactoryLocations (PluginType::Velmar2);
    ASSERT_EQ (velmar.size(), 2u);
    EXPECT_TRUE (velmar[0].getFullPathName().endsWith ("Velmar2/Collections"));
    const auto velmarUser = PresetLocations::getUserLocations (PluginType::Velmar2);
    ASSERT_EQ (velmarUser.size(), 2u);
    EXPECT_TRUE (velmarUser[0].getFullPathName().endsWith ("Velmar2/Presets"));
    EXPECT_EQ (PresetLocations::getLegacyFactoryLocations (PluginType::TAVEMViola), PresetLocations::getLegacyFactoryLocations (PluginType::TAVEMOboe));
    EXPECT_TRUE (PresetLocations::getUserLocations (PluginType::MidiInspector).empty());
    EXPECT_TRUE (PresetLocations::getUserCollectionDirectory().isAChildOf (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)));
}
} // namespace kavi
