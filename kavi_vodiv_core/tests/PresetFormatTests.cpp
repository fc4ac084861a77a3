#include "RackFixture.h"

#include "kavi_core_framework/state/StandardPluginSerialisation.h"
#include "tests/support/TestEnvironment.h"

using namespace kavi;
using namespace kavi::vodiv;
using namespace kavi::vodiv::test;

namespace
{
const ParamID wetKey { NodeID {}, ParameterIdentifier (WetDryParameter::Kind::wet) };

/** A rack with two effects, targets in three families and named macros. */
void fill (VodivAudioProcessor& rack)
{
    auto& model = rack.getModel();
    model.getChain().replaceSlots ({ slotOf (Effect::Kind::compressor), slotOf (Effect::Kind::rhythmGate) });
    const auto rhythmGateNode = model.getChain().getSlots()[1].second;
    setPlain (*model.getChain().getSlots()[0].first->getEffect().getModProcessorParameters().getParameter ("threshold"), -33.25f);
    setPlain (model.getChain().getSlots()[1].first->getGainProcessor().getGainEffect().getGainParameter(), -3.0f);

    addTarget (model.getMacros().getMap (0), wetKey, 0.5f);
    auto& curved = addTarget (model.getLfos().getMap (1), { rhythmGateNode, juce::Identifier ("release") }, 0.125f);
    curved.getCurve().addNode ({ { 0.0f, 1.0f }, 0.3f }, { { 0.0f, 1.0f }, 0.9f }, { { -1.0f, 1.0f }, 0.4f }, false);
    addTarget (model.getEnvelopes().getMap (0), { rhythmGateNode, juce::Identifier ("mix") }, 0.3f).setEnabled (false);
    model.getMacros().setText (0, "Space");
    setPlain (rackParameter (rack, ParameterIdentifier (2)), 0.7f);
    setPlain (rackParameter (rack, { 1, LfoParameter::Kind::frequency }), 0.3f);
}

std::unique_ptr<juce::XmlElement> documentWithVersion (const juce::String& version)
{
    auto root = std::make_unique<juce::XmlElement> ("FilterChain");
    if (version.isNotEmpty())
        root->setAttribute ("VodivVersion", version);
    return root;
}
} // namespace

TEST (VodivPresetFormat, WritesItsPartsInOrder)
{
    VodivAudioProcessor rack;
    fill (rack);
    auto xml = rack.getModel().createXml (false, ShouldResetMacros::no);
    EXPECT_TRUE (xml->hasTagName ("FilterChain"));
    EXPECT_EQ (xml->getStringAttribute ("VodivVersion"), "2.0.1");
    EXPECT_EQ (xml->getStringAttribute ("uuid").length(), 32);

    juce::StringArray order;
    for (auto* child : xml->getChildIterator())
        order.add (child->getTagName());
    EXPECT_EQ (order.joinIntoString (","),
               "ChainModel,ChainProcessor,ChainProcessor,EnvelopeMap,LfoMap,MacroMap,MacroText,MacroText,MacroText,MacroText");
    EXPECT_EQ (xml->getChildByName ("MacroText")->getAllSubText(), "Space");

    auto* pair = xml->getChildByName ("LfoMap")->getChildElement (1)->getChildByName ("Pair");
    ASSERT_NE (pair, nullptr);
    EXPECT_EQ (pair->getStringAttribute ("ParamName"), "release");
    EXPECT_EQ (pair->getStringAttribute ("Amplitude"), "0.125");
    EXPECT_EQ (pair->getStringAttribute ("Polarity"), "bipolar");
    EXPECT_EQ (pair->getStringAttribute ("Enabled"), "1");
    EXPECT_EQ (pair->getChildByName ("MultiPointCurve")->getNumChildElements(), 3);
}

TEST (VodivPresetFormat, StateRoundTripsBitExact)
{
    VodivAudioProcessor rack;
    fill (rack);
    const auto first = rack.getModel().createXml (false, ShouldResetMacros::no)->toString();

    VodivAudioProcessor copy;
    ASSERT_TRUE (copy.getModel().restoreFromXml (*juce::parseXML (first)).wasOk());
    EXPECT_EQ (copy.getModel().createXml (false, ShouldResetMacros::no)->toString(), first);
    EXPECT_FALSE (copy.getModel().hasChangedSinceSaved());

    // The restored maps drive the restored slots.
    const auto& lfoTargets = copy.getModel().getLfos().getMap (1).getTargets();
    ASSERT_EQ (lfoTargets.size(), 1u);
    EXPECT_EQ (lfoTargets.begin()->first.node, copy.getModel().getChain().getSlots()[1].second);

    // And through the host interface.
    juce::MemoryBlock block;
    rack.getStateInformation (block);
    VodivAudioProcessor viaHost;
    viaHost.setStateInformation (block.getData(), (int) block.getSize());
    auto a = rack.getModel().createXml (false, ShouldResetMacros::no);
    auto b = viaHost.getModel().createXml (false, ShouldResetMacros::no);
    EXPECT_EQ (a->toString(), b->toString());
}

TEST (VodivPresetFormat, VersionRule)
{
    const struct
    {
        const char* version;
        bool accepted;
    } cases[] = { { "2.0.0", true }, { "2.0.1", true }, { "2.99.99", true }, { "1.9.9", false },
                  { "3.0.0", false }, { "3.1.0", false }, { "", false }, { "two", false }, { "2.0", false } };

    for (const auto& c : cases)
    {
        VodivAudioProcessor rack;
        rack.getModel().getChain().replaceSlots ({ slotOf (Effect::Kind::delay) });
        auto doc = documentWithVersion (c.version);
        const auto result = rack.getModel().restoreFromXml (*doc);
        EXPECT_EQ (result.wasOk(), c.accepted) << c.version;
        // An accepted document without slots empties the chain; a refused one changes nothing.
        EXPECT_EQ (rack.getModel().getChain().getSlots().empty(), c.accepted) << c.version;
        EXPECT_FALSE (rack.getModel().hasChangedSinceSaved());
    }

    VodivAudioProcessor rack;
    auto other = documentWithVersion ("2.0.1");
    other->setTagName ("SomethingElse");
    other->setAttribute ("uuid", "abc");
    EXPECT_TRUE (rack.getModel().restoreFromXml (*other).wasOk());
    EXPECT_EQ (rack.getModel().getUuid(), "abc");
}

TEST (VodivPresetFormat, UuidsAndMacroResets)
{
    VodivAudioProcessor rack;
    setPlain (rackParameter (rack, ParameterIdentifier (0)), 0.4f);

    juce::MemoryBlock one, two;
    rack.getStateInformation (one);
    rack.getStateInformation (two);
    auto x1 = StandardPluginSerialisation::readXml (one.getData(), (int) one.getSize()).first;
    auto x2 = StandardPluginSerialisation::readXml (two.getData(), (int) two.getSize()).first;
    EXPECT_EQ (x1->getStringAttribute ("uuid").length(), 32);
    EXPECT_TRUE (one == two) << "a state saved twice without a change is the same bytes";

    VodivAudioProcessor restored;
    restored.setStateInformation (one.getData(), (int) one.getSize());
    juce::MemoryBlock three;
    restored.getStateInformation (three);
    EXPECT_TRUE (three == one);
    EXPECT_EQ (x1->getChildByName ("ChainModel")->getChildByAttribute ("id", "Macro 1")->getDoubleAttribute ("value"), 0.4f);

    const auto folder = kavi::test::makeScratchFolder ("vodiv-presets");
    const auto file = folder.getChildFile ("Room.vodiv");
    ASSERT_TRUE (rack.getModel().saveStateToFile (file).wasOk());
    const auto saved = juce::parseXML (file);
    ASSERT_TRUE (rack.getModel().saveStateToFile (file).wasOk());
    const auto again = juce::parseXML (file);
    EXPECT_EQ (saved->getStringAttribute ("uuid"), again->getStringAttribute ("uuid"));
    EXPECT_EQ (saved->getChildByName ("ChainModel")->getChildByAttribute ("id", "Macro 1")->getStringAttribute ("value"), "0");
    EXPECT_FLOAT_EQ (rackParameter (rack, ParameterIdentifier (0)).get(), 0.4f);

    ASSERT_TRUE (rack.getModel().saveStateToFile (folder.getChildFile ("Other.vodiv")).wasOk());
    EXPECT_NE (juce::parseXML (folder.getChildFile ("Other.vodiv"))->getStringAttribute ("uuid"), saved->getStringAttribute ("uuid"));
    EXPECT_TRUE (rack.getModel().saveStateToFile (folder.getChildFile ("missing/dir/x.vodiv")).failed());
}

TEST (VodivPresetFormat, ReadingIsLenient)
{
    VodivAudioProcessor rack;
    auto& model = rack.getModel();
    model.getMacros().setText (3, "Kept");
    setPlain (rackParameter (rack, ParameterIdentifier (WetDryParameter::Kind::dry)), 0.25f);
    addTarget (model.getMacros().getMap (2), wetKey, 0.9f);

    const auto doc = juce::parseXML (R"(<FilterChain VodivVersion="2.0.1">
        <MacroMap>
          <ModMap>
            <Pair NodeID="0" ParamName="Master Wet" Polarity="bipolar"/>
            <Pair ParamName="Master Dry" Amplitude="0.5"/>
            <Pair NodeID=" 7" Amplitude="0.5" Enabled="0"/>
          </ModMap>
          <ModMap><Pair NodeID="0" ParamName="Master Wet" Amplitude="0.5"/><Pair NodeID="0" ParamName="Master Wet" Amplitude="0.25"/></ModMap>
        </MacroMap>
        <MacroText>a</MacroText><MacroText>b</MacroText><MacroText>c</MacroText>
        <ChainProcessor nodeID="5">not base64 !!</ChainProcessor>
      </FilterChain>)");
    ASSERT_TRUE (model.restoreFromXml (*doc).wasOk());

    auto& map0 = model.getMacros().getMap (0);
    ASSERT_EQ (map0.getTargets().size(), 2u);
    auto* wet = map0.find (wetKey);
    ASSERT_NE (wet, nullptr);
    EXPECT_EQ (wet->getPolarity(), Polarity::unipolar);
    EXPECT_EQ (wet->getAmplitude(), 0.0f);
    EXPECT_TRUE (wet->isEnabled());
    EXPECT_EQ (wet->getCurve().getNumNodes(), 2);
    auto* unnamed = map0.find ({ NodeID { 7 }, juce::Identifier() });
    ASSERT_NE (unnamed, nullptr);
    EXPECT_FALSE (unnamed->isEnabled());

    EXPECT_FLOAT_EQ (model.getMacros().getMap (1).find (wetKey)->getAmplitude(), 0.25f);
    EXPECT_EQ (model.getMacros().getMap (2).getTargets().size(), 1u); // no element: kept
    EXPECT_EQ (model.getMacros().getText (0), "a");
    EXPECT_EQ (model.getMacros().getText (3), "Kept");
    EXPECT_TRUE (model.getChain().getSlots().empty()); // the undecodable slot is left out
    EXPECT_FLOAT_EQ (rackParameter (rack, ParameterIdentifier (WetDryParameter::Kind::dry)).get(), 0.25f);
}

TEST (VodivPresetFormat, ModMapsTakeAtMostTheirCount)
{
    VodivAudioProcessor rack;
    auto doc = documentWithVersion ("2.0.1");
    auto* macroMap = doc->createNewChildElement ("MacroMap");
    for (int i = 0; i < 5; ++i)
    {
        auto* pair = macroMap->createNewChildElement ("ModMap")->createNewChildElement ("Pair");
        pair->setAttribute ("NodeID", i);
        pair->setAttribute ("ParamName", "x");
    }
    for (int i = 0; i < 6; ++i)
        doc->createNewChildElement ("MacroText")->addTextElement ("t" + juce::String (i));
    ASSERT_TRUE (rack.getModel().restoreFromXml (*doc).wasOk());
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_EQ (rack.getModel().getMacros().getMap (i).getTargets().size(), 1u);
        EXPECT_EQ (rack.getModel().getMacros().getMap (i).getTargets().begin()->first.node.uid, (juce::uint32) i);
        EXPECT_EQ (rack.getModel().getMacros().getText (i), "t" + std::to_string (i));
    }
}

TEST (VodivDocument, TitlesLoadsAndFailures)
{
    VodivAudioProcessor rack;
    auto& model = rack.getModel();
    EXPECT_EQ (model.getDocumentTitle(), "untitled");

    const auto folder = kavi::test::makeScratchFolder ("vodiv-documents");
    const auto good = folder.getChildFile ("Good Preset.vodiv");
    fill (rack);
    ASSERT_TRUE (model.saveStateToFile (good).wasOk());

    VodivAudioProcessor other;
    int started = 0, finished = 0;
    auto s = other.getModel().onLoadStarted.connect ([&] { ++started; });
    auto f = other.getModel().onLoadFinished.connect ([&] { ++finished; });
    ASSERT_TRUE (other.getModel().loadDocument (good).wasOk());
    EXPECT_EQ (other.getModel().getDocumentTitle(), "Good Preset");
    EXPECT_EQ (other.getModel().getChain().getSlots().size(), 2u);
    EXPECT_EQ (finished, 1);

    // A missing file, a folder, a file that is not XML and a refused version
    // all fail and keep the rack and its title.
    const auto notXml = folder.getChildFile ("broken.vodiv");
    notXml.replaceWithText ("this is not xml");
    const auto tooNew = folder.getChildFile ("new.vodiv");
    documentWithVersion ("3.0.0")->writeTo (tooNew);
    for (const auto& file : { folder.getChildFile ("missing.vodiv"), folder, notXml, tooNew })
    {
        EXPECT_TRUE (other.getModel().loadDocument (file).failed()) << file.getFullPathName();
        EXPECT_EQ (other.getModel().getDocumentTitle(), "Good Preset");
        EXPECT_EQ (other.getModel().getChain().getSlots().size(), 2u);
    }
    EXPECT_EQ (other.getModel().loadStateFromFile (notXml).getErrorMessage(), "Invalid file");
    EXPECT_EQ (finished, 1);
    EXPECT_EQ (started, 5);
}

TEST (VodivDocument, OnlyThePluginItselfMayNameAFile)
{
    const auto folder = kavi::test::makeScratchFolder ("vodiv-paths");
    const auto file = folder.getChildFile ("Delay.vodiv");
    {
        VodivAudioProcessor source;
        source.getModel().getChain().replaceSlots ({ slotOf (Effect::Kind::delay) });
        ASSERT_TRUE (source.getModel().saveStateToFile (file).wasOk());
    }
    const auto path = file.getFullPathName();

    VodivAudioProcessor fromHost;
    fromHost.setStateInformation (path.toRawUTF8(), (int) path.getNumBytesAsUTF8());
    EXPECT_TRUE (fromHost.getModel().getChain().getSlots().empty());

    VodivAudioProcessor fromLibrary;
    fromLibrary.setStateFromPlugin (path.toRawUTF8(), (int) path.getNumBytesAsUTF8());
    EXPECT_EQ (fromLibrary.getModel().getChain().getSlots().size(), 1u);

    // Data that is not XML at all changes nothing.
    fromLibrary.setStateInformation ("garbage", 7);
    EXPECT_EQ (fromLibrary.getModel().getChain().getSlots().size(), 1u);
}

TEST (VodivPresetFormat, NumbersThatAreNotFiniteModulateNothing)
{
    Rack rack;
    const auto doc = juce::parseXML (R"(<FilterChain VodivVersion="2.0.1"><MacroMap>
        <ModMap><Pair NodeID="0" ParamName="Master Dry" Amplitude="nan"/></ModMap>
        <ModMap><Pair NodeID="0" ParamName="Master Dry" Amplitude="1">
          <MultiPointCurve>
            <node locked="0"><positionX value="0" min="0" max="0"/><positionY value="inf" min="0" max="1"/><coefficient value="0" min="-1" max="1"/></node>
            <node locked="0"><positionX value="1" min="1" max="1"/><positionY value="1" min="0" max="1"/><coefficient value="0" min="-1" max="1"/></node>
          </MultiPointCurve></Pair></ModMap>
      </MacroMap></FilterChain>)");
    ASSERT_TRUE (rack.model().restoreFromXml (*doc).wasOk());
    setPlain (rackParameter (rack.processor, ParameterIdentifier (0)), 0.5f);
    setPlain (rackParameter (rack.processor, ParameterIdentifier (1)), 0.5f);

    auto b = constantBuffer (512, 0.5f);
    rack.process (b);
    const float modulation = rackParameter (rack.processor, ParameterIdentifier (WetDryParameter::Kind::dry)).getModulation();
    EXPECT_TRUE (std::isfinite (modulation));
    for (int s = 0; s < 512; ++s)
        ASSERT_TRUE (std::isfinite (b.getSample (0, s)));
}
