#include "Fixtures.h"

#include "kavi_sound_library/PresetParser.h"
#include "kavi_sound_library/Soundpack.h"
#include "kavi_sound_library/UserCollection.h"

#include <gtest/gtest.h>

namespace kavi
{
using test::writeFile;

TEST (PresetParser, PluginTypeByExtensionAndContent)
{
    const auto folder = test::makeScratchFolder ("parser-types");
    const auto swam = [&] (const char* name, const char* body) { return writeFile (folder, name, body); };
    const struct
    {
        juce::File file;
        PluginType expected;
    } cases[] = {
        { swam ("Lead.swam", "<root><program value=\"TAVEM Bass Clarinet 2\"/></root>"), PluginType::TAVEMBassClarinet },
        { swam ("Solo.swam", "<root><program value=\"Contra Bassoon\"/></root>"), PluginType::TAVEMContraBassoon },
        { swam ("Other.swam", "<root><program value=\"Banjo\"/></root>"), PluginType::None },
        { swam ("NoProgram.swam", "<root><sound value=\"Cello\"/></root>"), PluginType::None },
        { swam ("Broken.swam", "<root"), PluginType::None },
        { folder.getChildFile ("Shout.SWAM"), PluginType::TAVEMBaritoneSax },
        { folder.getChildFile ("Pad.vodiv"), PluginType::Vodiv },
        { folder.getChildFile ("Pad.VODIV"), PluginType::Vodiv },
        { folder.getChildFile ("Kick.Ombrelith_single"), PluginType::Ombrelith },
        { folder.getChildFile ("x.halvernpreset"), PluginType::Halvern },
        { folder.getChildFile ("x.txt"), PluginType::None },
        { folder.getChildFile ("noextension"), PluginType::None },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PresetParser::getPluginType (c.file), c.expected) << c.file.getFileName();
}

TEST (PresetParser, TagsAndCategories)
{
    const auto folder = test::makeScratchFolder ("parser-tags");
    const struct
    {
        const char* fileName;
        const char* outer;
        PluginType type;
        juce::StringArray expected;
    } cases[] = {
        { "BA Wobble.Velmar2", "<p tags=\"Dark,Mono\"/>", PluginType::Velmar2, { "Bass", "Dark", "Mono" } },
        { "Wobble.Velmar2", "<p/>", PluginType::Velmar2, { "" } },
        { "Keys.halvernpreset", "<p tags=\"Synth Keys,Warm\"/>", PluginType::Halvern, { "Keys", "Warm" } },
        { "Warm.halvernpreset", "<p tags=\"Warm,Synth Keys\"/>", PluginType::Halvern, { "Warm", "Synth Keys" } },
        { "Gaps.vodiv", "<p tags=\"a,,b\"/>", PluginType::Vodiv, { "a", "", "b" } },
        { "Broken.vodiv", "not xml", PluginType::Vodiv, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PresetParser::getTags (writeFile (folder, c.fileName, c.outer), c.type), c.expected) << c.fileName;

    EXPECT_EQ (PresetParser::getMorvantixCategory ("PS Harp"), "Pluck");
    EXPECT_EQ (PresetParser::getMorvantixCategory ("ps Harp"), "");
    EXPECT_EQ (PresetParser::getMorvantixCategory ("PSX Harp"), "");
    EXPECT_EQ (PresetParser::getMorvantixCategory ("DR"), "Rodev");
    EXPECT_EQ (PresetParser::getOuterElementAttribute (writeFile (folder, "a.vodiv", "<a name=\"N\"><b/></a>"), "name"), "N");
    EXPECT_EQ (PresetParser::getOuterElementAttribute (folder.getChildFile ("missing.vodiv"), "name"), "");
}

TEST (PresetParser, MacroLabels)
{
    const auto folder = test::makeScratchFolder ("parser-macros");
    const auto preset = [&] (PluginType type, const char* fileName, const juce::String& body) {
        return Preset (type, "P", "abcd", {}, writeFile (folder, fileName, body), {}, {}, {}, {}, {}, {});
    };
    const auto halvern = [&] (int count) {
        juce::String body ("<h><MacroDescriptions>");
        for (int i = 0; i < count; ++i)
            body << "<M Value=\"Label " << i << "\"/>";
        return preset (PluginType::Halvern, "h.halvernpreset", body + "</MacroDescriptions></h>");
    };
    EXPECT_EQ (PresetParser::getMacroLabels (halvern (1)), juce::StringArray ("Macro 4", "Macro 5"));
    EXPECT_EQ (PresetParser::getMacroLabels (halvern (3)), juce::StringArray ("Label 0", "Label 1", "Label 2"));
    EXPECT_TRUE (PresetParser::getMacroLabels (preset (PluginType::Halvern, "bad.halvernpreset", "<h")).isEmpty());

    const auto ombrelith = [&] (const juce::String& strings) {
        return preset (PluginType::Ombrelith, "k.Ombrelith", "<root><SynthStringState>" + strings + "</SynthStringState></root>");
    };
    EXPECT_TRUE (PresetParser::getMacroLabels (ombrelith ("<VString name=\"PerfName1\" string=\"Tone\"/>")).isEmpty());
    EXPECT_EQ (PresetParser::getMacroLabels (ombrelith ("<VString name=\"PerfName1\" string=\"Tone\"/><VString name=\"PerfName2\">Decay</VString>"
                                                        "<VString name=\"perfName3\" string=\"No\"/>")),
               juce::StringArray ("Tone", "Decay"));

    EXPECT_EQ (PresetParser::getMacroLabels (preset (PluginType::Vodiv, "r.vodiv", "<FilterChain><MacroText>Space</MacroText><MacroText>Dirt</MacroText></FilterChain>")),
               juce::StringArray ("Space", "Dirt"));
    EXPECT_EQ (PresetParser::getMacroLabels (preset (PluginType::KelvaneGrooveGen, "g.grv", "<g><MacroDescriptions><a description=\"Swing\"/></MacroDescriptions></g>")),
               juce::StringArray ("Swing"));
}

TEST (PresetHelpers, FiveDimensionalPresets)
{
    const auto preset = [] (PluginType type, const char* name, juce::StringArray tags) {
        return Preset (type, name, "abcd", {}, {}, {}, {}, tags, {}, {}, {});
    };
    EXPECT_FALSE (PresetHelpers::is5DPreset (preset (PluginType::Ombrelith, "Kit", { "5D", "2d" })));
    EXPECT_TRUE (PresetHelpers::is5DPreset (preset (PluginType::Ombrelith, "Kit", {})));
    EXPECT_FALSE (PresetHelpers::is5DPreset (preset (PluginType::Halvern, "Lead", { "Drevo" })));
    EXPECT_TRUE (PresetHelpers::is5DPreset (preset (PluginType::Halvern, "Lead", { "Warm", "CUBELS" })));
    EXPECT_TRUE (PresetHelpers::is5DPreset (preset (PluginType::Quorin2, "Lead 5D", {})));
    EXPECT_FALSE (PresetHelpers::is5DPreset (preset (PluginType::Quorin2, "Lead 5d", {})));
}

TEST (PresetHelpers, StateDataNamesThePresetFile)
{
    const Preset rack (PluginType::Vodiv, "x", "u1", {}, juce::File ("/p/x.vodiv"), {}, {}, {}, {}, {}, {});
    const auto [data, uid] = PresetHelpers::getPresetValueTreeData (rack);
    EXPECT_TRUE (data.startsWith ("11."));
    EXPECT_EQ (uid, "u1");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (bytes.fromBase64Encoding (data));
    EXPECT_EQ (bytes, juce::MemoryBlock ("/p/x.vodiv", 11));

    const Preset cello (PluginType::TAVEMCello, "c", "u2", {}, juce::File ("/p/c.swam"), {}, {}, {}, {}, {}, {});
    ASSERT_TRUE (bytes.fromBase64Encoding (PresetHelpers::getPresetValueTreeData (cello).first));
    const auto folder = juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory).getChildFile ("KAVI/TAVEM/Cello");
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes.getData()), folder.getFullPathName() + "$*&*$/p/c.swam");
    EXPECT_EQ (((const char*) bytes.getData())[bytes.getSize() - 1], 0);

    // A path holding the separator would be split in the wrong place: refused.
    test::LogCapture log;
    const Preset tricky (PluginType::TAVEMCello, "c", "u3", {}, juce::File ("/p/a$*&*$b.swam"), {}, {}, {}, {}, {}, {});
    const auto refused = PresetHelpers::getPresetValueTreeData (tricky);
    EXPECT_TRUE (refused.first.isEmpty());
    EXPECT_EQ (refused.second, "u3");
    EXPECT_TRUE (log.contains ("separator"));
}

namespace
{
juce::String manifest (const juce::String& rootAttributes, const juce::String& children, const char* root = "SoundPack")
{
    return juce::String ("<") + root + " " + rootAttributes + ">" + children + "</" + root + ">";
}
} // namespace

TEST (SoundpackLoader, ReadsManifestsAndTheirPresets)
{
    const auto packs = test::makeScratchFolder ("soundpacks");
    writeFile (packs, "A/kits/House.Ombrelith", "<k/>");
    writeFile (packs, "A/parts/Kick.Ombrelith_single", "<k/>");
    writeFile (packs, "A/rack.vodiv", "<r/>");
    writeFile (packs, "A/House.colours", "<c><a argb=\"ff000001\"/><a argb=\"ff000002\"/><a argb=\"ff000003\"/><a argb=\"ff000004\"/></c>");
    writeFile (packs, "A/Five.colours", "<c><a argb=\"ff000001\"/><a argb=\"ff000002\"/><a argb=\"ff000003\"/><a argb=\"ff000004\"/><a/></c>");
    writeFile (packs, "A/pack.manifest",
               manifest ("name=\"Pack A\" publicId=\"com.a\" version=\"1.0\" canBeRemoved=\"False\"",
                         "<CoverArt/><Author>Ann</Author><Author>Bo</Author><Colour1>ff112233</Colour1><Dimension>5d</Dimension>"
                         "<Description>Drums</Description>"
                         "<Preset engine=\"ombrelith\" name=\"House 2x2\" uuid=\"u1\" path=\"kits/House.Ombrelith\" colours=\"House.colours\" learn=\"kits/learn.txt\"/>"
                         "<Preset engine=\"Ombrelith\" name=\"Five 2x2\" uuid=\"u2\" path=\"kits/House.Ombrelith\" colours=\"Five.colours\"/>"
                         "<Preset engine=\"Ombrelith\" name=\"Kick\" uuid=\"u3\" path=\"parts/Kick.Ombrelith_single\" colours=\"House.colours\"/>"
                         "<Preset engine=\"Vodiv\" name=\"Rack\" uuid=\"u4\" path=\"rack.vodiv\"/>"
                         "<Preset engine=\"Velmar2\" name=\"V\" uuid=\"u5\" path=\"rack.vodiv\"/>"
                         "<Preset engine=\"TAVEM Cello\" name=\"C\" uuid=\"u6\" path=\"rack.vodiv\"/>"
                         "<Preset engine=\"None\" name=\"N\" uuid=\"u7\" path=\"rack.vodiv\"/>"
                         "<Preset engine=\"Banjo\" name=\"B\" uuid=\"u8\" path=\"rack.vodiv\"/>"
                         "<Preset engine=\"Ombrelith\" name=\"Folder\" uuid=\"u9\" path=\"kits\"/>"
                         "<Preset engine=\"Ombrelith\" name=\"Gone\" uuid=\"u10\" path=\"kits/Gone.Ombrelith\"/>"
                         "<Preset engine=\"Ombrelith\" name=\"NoUid\" path=\"kits/House.Ombrelith\"/>"));
    writeFile (packs, "B/deeper/b.manifest",
               manifest ("name=\"Pack B\" publicId=\"com.b\" canBeRemoved=\"false\"", "<Author>Ignored</Author><Dimension>3D</Dimension>", "soundpack"));
    writeFile (packs, "C/no-id.manifest", manifest ("name=\"No Id\"", "<Preset engine=\"Vodiv\" name=\"R\" uuid=\"u1\" path=\"../A/rack.vodiv\"/>"));
    writeFile (packs, "D/other-root.manifest", manifest ("name=\"D\" publicId=\"com.d\"", {}, "Pack"));

    auto result = SoundpackLoader::loadFromDirectory ({ PluginType::Ombrelith }, packs);
    std::sort (result.begin(), result.end());
    ASSERT_EQ (result.size(), 2u);

    const auto& a = result[0];
    EXPECT_EQ (a.name, "Pack A");
    EXPECT_EQ (a.publicId, "com.a");
    EXPECT_EQ (a.version, "1.0");
    EXPECT_TRUE (a.canBeRemoved);
    EXPECT_FALSE (a.usesDefaultCoverArt);
    EXPECT_EQ (a.authors, juce::StringArray ("Ann", "Bo"));
    EXPECT_EQ (a.colour1, juce::Colour (0xff112233));
    EXPECT_EQ (a.colour2, juce::Colour (0x00000000));
    EXPECT_EQ (a.dimension, 2);
    EXPECT_EQ (a.description, "Drums");
    ASSERT_EQ (a.presets.size(), 3u); // Vodiv is not accepted here; the others fail their tests

    const auto c = [] (juce::uint32 argb) { return juce::Colour (argb); };
    const auto& house = a.presets[0];
    EXPECT_EQ (house.name, "House");
    EXPECT_EQ (house.gridSize, 2);
    EXPECT_EQ (house.soundpackId, "com.a");
    EXPECT_EQ (house.colours, (juce::Array<juce::Colour> { c (0xff000002), c (0xff000001), c (0xff000004), c (0xff000003) }));
    EXPECT_EQ (house.learnFile, packs.getChildFile ("A/kits/learn.txt"));
    EXPECT_EQ (house.range, juce::Range<int> (0, 0));
    EXPECT_EQ (a.presets[1].colours.size(), 5); // not a multiple of the grid: file order
    EXPECT_EQ (a.presets[1].colours[0], c (0xff000001));
    EXPECT_EQ (a.presets[2].colours[0], c (0xff000001)); // a drum part keeps its order

    const auto& b = result[1];
    EXPECT_FALSE (b.canBeRemoved);
    EXPECT_TRUE (b.usesDefaultCoverArt);
    EXPECT_EQ (b.authors, juce::StringArray ("KAVI"));
    EXPECT_EQ (b.dimension, 0);

    EXPECT_EQ (SoundpackLoader::loadFromDirectory ({ PluginType::Vodiv }, packs.getChildFile ("A"))[0].presets.size(), 1u);
    EXPECT_TRUE (SoundpackLoader::loadFromDirectory ({ PluginType::Vodiv }, packs.getChildFile ("missing")).empty());
}

TEST (SoundpackLoader, PathsStayInsideThePack)
{
    const auto root = test::makeScratchFolder ("confined");
    const auto outside = writeFile (root, "outside.vodiv", "<r/>");
    writeFile (root, "pack/inside/ok.vodiv", "<r/>");
    writeFile (root, "pack/pack.manifest",
               manifest ("name=\"P\" publicId=\"com.p\"",
                         "<Preset engine=\"Vodiv\" name=\"Ok\" uuid=\"u1\" path=\"inside/../inside/ok.vodiv\"/>"
                         "<Preset engine=\"Vodiv\" name=\"Up\" uuid=\"u2\" path=\"../outside.vodiv\"/>"
                         "<Preset engine=\"Vodiv\" name=\"Abs\" uuid=\"u3\" path=\"" + outside.getFullPathName() + "\"/>"
                         "<Preset engine=\"Vodiv\" name=\"Colours\" uuid=\"u4\" path=\"inside/ok.vodiv\" colours=\"../outside.vodiv\"/>"));

    test::LogCapture log;
    const auto packs = SoundpackLoader::loadFromDirectory ({ PluginType::Vodiv }, root.getChildFile ("pack"));
    ASSERT_EQ (packs.size(), 1u);
    ASSERT_EQ (packs[0].presets.size(), 2u);
    EXPECT_EQ (packs[0].presets[0].name, "Ok");
    EXPECT_EQ (packs[0].presets[1].coloursFile, juce::File());
    EXPECT_TRUE (log.contains ("../outside.vodiv"));
    EXPECT_TRUE (log.contains (outside.getFullPathName()));
}

TEST (UserCollections, ReadsCollectionFiles)
{
    const auto folder = test::makeScratchFolder ("collections");
    writeFile (folder, "empty.kavicollection", "<Collection uid=\"c1\" name=\"Empty\"/>");
    writeFile (folder, "sub/other-root.kavicollection",
               "<List uid=\"c2\" name=\"Mine\"><Preset uid=\"p1\" name=\"One\"/><preset uid=\"p2\" name=\"Two\"/><Item uid=\"p3\"/>"
               "<Preset name=\"No uid\"/></List>");
    writeFile (folder, "same-uid.kavicollection", "<Collection uid=\"c1\" name=\"Again\"/>");
    writeFile (folder, "no-name.kavicollection", "<Collection uid=\"c3\" name=\"\"/>");
    writeFile (folder, "broken.kavicollection", "<Collection");
    writeFile (folder, "other.xml", "<Collection uid=\"c4\" name=\"Xml\"/>");

    auto collections = UserCollectionState::readCollections (folder);
    std::sort (collections.begin(), collections.end());
    ASSERT_EQ (collections.size(), 3u);
    EXPECT_EQ (collections[0].name, "Again");
    EXPECT_EQ (collections[1].name, "Empty");
    EXPECT_TRUE (collections[1].presets.empty());
    const auto& mine = collections[2];
    EXPECT_EQ (mine.kind, PresetCollection::Kind::user);
    EXPECT_EQ (mine.publicId, "c2");
    EXPECT_EQ (mine.colour1, juce::Colours::red);
    EXPECT_EQ (mine.colour2, juce::Colours::blue);
    ASSERT_EQ (mine.presets.size(), 2u);
    EXPECT_EQ (mine.presets[0].uid, "p1");
    EXPECT_EQ (mine.presets[0].name, "One");
    EXPECT_EQ (mine.presets[0].type, PluginType::None);
    EXPECT_EQ (mine.presets[1].uid, "");
    EXPECT_TRUE (UserCollectionState::readCollections (folder.getChildFile ("missing")).empty());
}
} // namespace kavi
