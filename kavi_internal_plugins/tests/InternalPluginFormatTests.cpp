#include <gtest/gtest.h>

#include "tests/support/BareProcessor.h"

#include "kavi_internal_plugins/InternalPluginCatalogue.h"
#include "kavi_internal_plugins/InternalPluginFormat.h"
#include "kavi_internal_plugins/PluginWrapper.h"

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <cstring>
#include <vector>

using kavi::InternalPluginFormat;
using kavi::PluginType;

namespace
{
std::unique_ptr<InternalPluginFormat> makeCatalogueFormat()
{
    auto format = std::make_unique<InternalPluginFormat>();
    for (const auto& [type, entry] : kavi::getListOfInternalPluginTypes())
        format->addType (entry);
    return format;
}

struct Created
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;
    int calls = 0;
};

Created create (InternalPluginFormat& format, const juce::String& identifier)
{
    juce::PluginDescription description;
    description.fileOrIdentifier = identifier;
    Created result;
    format.createPluginInstance (description, 48000.0, 64, [&result] (std::unique_ptr<juce::AudioPluginInstance> p, const juce::String& e) {
        result.instance = std::move (p);
        result.error = e;
        ++result.calls;
    });
    return result;
}

/** A plain processor with one stereo output bus, two parameters and a latency. */
class PlainProcessor : public kavi::test::BareProcessor
{
public:
    PlainProcessor() : BareProcessor (BusesProperties().withOutput ("Main Out", juce::AudioChannelSet::stereo(), true))
    {
        addParameter (new juce::AudioParameterFloat ("gain", "Gain", 0.0f, 1.0f, 0.25f));
        addParameter (new juce::AudioParameterBool ("on", "On", true));
        setLatencySamples (32);
    }

    const juce::String getName() const override { return "Plain"; }
    void prepareToPlay (double, int) override { ++prepared; }
    bool acceptsMidi() const override { return true; }
    void getStateInformation (juce::MemoryBlock& block) override { block.replaceAll ("plain-state", 11); }
    bool canAddBus (bool) const override { return true; }
    bool canRemoveBus (bool) const override { return true; }
    bool isBusesLayoutSupported (const BusesLayout& layout) const override
    {
        ++layoutQueries;
        return layout.getMainOutputChannels() <= 2;
    }

    int prepared = 0;
    mutable int layoutQueries = 0;
};

InternalPluginFormat::Type plainEntry()
{
    return { kavi::makeInternalPluginDescription (PluginType::Transposer, "test:plain", "MIDI", false, 0, 2),
             [] { return std::unique_ptr<juce::AudioProcessor> (std::make_unique<PlainProcessor>()); } };
}
} // namespace

TEST (InternalPluginCatalogue, HoldsTwelveEntriesInTypeOrder)
{
    const auto types = kavi::getListOfInternalPluginTypes();
    std::vector<int> keys;
    juce::StringArray identifiers;
    for (const auto& [type, entry] : types)
    {
        keys.push_back (static_cast<int> (type));
        identifiers.add (entry.description.fileOrIdentifier);
        EXPECT_TRUE (static_cast<bool> (entry.factory));
        EXPECT_EQ (entry.description.uniqueId, static_cast<int> (kavi::PluginTypeHelpers::getFromType (type).uid));
        EXPECT_EQ (entry.description.pluginFormatName, "Built-In");
        EXPECT_EQ (entry.description.manufacturerName, "KAVI");
    }
    EXPECT_EQ (keys, (std::vector<int> { 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15 }));
    EXPECT_EQ (identifiers, juce::StringArray ({ "internal:ombrelith", "internal:volume", "internal:stereo_pan", "internal:limiter",
                                                 "internal:arpeggiator", "internal:chordgenerator", "internal:kelvanearp",
                                                 "internal:kelvanechordgen", "internal:kelvanegroovegen", "internal:transposer",
                                                 "internal:midiinspector", "internal:vodiv" }));
}

TEST (InternalPluginCatalogue, DescriptionsOfSingleTypes)
{
    const auto engine = kavi::getPluginFormatType (PluginType::Ombrelith).description;
    EXPECT_EQ (engine.name, "Ombrelith");
    EXPECT_EQ (engine.descriptiveName, "Ombrelith");
    EXPECT_EQ (engine.pluginFormatName, "Built-In");
    EXPECT_EQ (engine.category, "Synthesiser");
    EXPECT_EQ (engine.manufacturerName, "KAVI");
    EXPECT_TRUE (engine.version.isEmpty());
    EXPECT_EQ (engine.fileOrIdentifier, "internal:ombrelith");
    EXPECT_EQ (static_cast<uint32_t> (engine.uniqueId), 0x7E543201u);
    EXPECT_TRUE (engine.isInstrument);
    EXPECT_EQ (engine.numInputChannels, 0);
    EXPECT_EQ (engine.numOutputChannels, 2);

    const auto transposer = kavi::getPluginFormatType (PluginType::Transposer).description;
    EXPECT_EQ (transposer.category, "MIDI");
    EXPECT_EQ (static_cast<uint32_t> (transposer.uniqueId), 0x7E543226u);
    EXPECT_EQ (transposer.numInputChannels + transposer.numOutputChannels, 0);

    for (auto type : { PluginType::None, PluginType::Halvern })
    {
        const auto entry = kavi::getPluginFormatType (type);
        EXPECT_TRUE (entry.description.fileOrIdentifier.isEmpty());
        EXPECT_EQ (entry.description.uniqueId, 0);
        EXPECT_FALSE (static_cast<bool> (entry.factory));
    }
}

TEST (InternalPluginCatalogue, FactoriesMakeFreshProcessorsThatKeepTheirEntrysDescription)
{
    const auto first = kavi::getListOfInternalPluginTypes();
    const auto second = kavi::getListOfInternalPluginTypes();
    for (const auto& [type, entry] : first)
        EXPECT_TRUE (entry.description.isDuplicateOf (second.at (type).description));

    const auto volume = kavi::getPluginFormatType (PluginType::Volume);
    auto a = volume.factory();
    auto b = volume.factory();
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    EXPECT_NE (a.get(), b.get());

    juce::PluginDescription filled;
    dynamic_cast<juce::AudioPluginInstance&> (*a).fillInPluginDescription (filled);
    EXPECT_EQ (filled.createXml()->toString(), volume.description.createXml()->toString());
}

TEST (InternalPluginFormat, CreatesRegisteredEntriesAndRefusesEverythingElse)
{
    auto format = makeCatalogueFormat();

    auto volume = create (*format, "internal:volume");
    EXPECT_EQ (volume.calls, 1);
    ASSERT_NE (volume.instance, nullptr);
    EXPECT_TRUE (volume.error.isEmpty());
    EXPECT_EQ (volume.instance->getName(), "Volume");
    EXPECT_EQ (volume.instance->getSampleRate(), 48000.0);

    // The drum engine (hosted through the VST2 shell), the effect rack and
    // the MIDI effects.
    for (const auto* identifier : { "internal:ombrelith", "internal:vodiv", "internal:kelvanearp", "internal:transposer",
                                    "internal:arpeggiator" })
    {
        auto result = create (*format, identifier);
        EXPECT_NE (result.instance, nullptr) << identifier;
        EXPECT_TRUE (result.error.isEmpty()) << identifier;
    }

    // Unknown identifiers fail like any missing plug-in.
    for (const auto* identifier : { "internal:nothing", "", "internal:Volume" })
    {
        auto result = create (*format, identifier);
        EXPECT_EQ (result.calls, 1) << identifier;
        EXPECT_EQ (result.instance, nullptr) << identifier;
        EXPECT_EQ (result.error, "No such plugin") << identifier;
    }
}

TEST (InternalPluginFormat, ScanningQueries)
{
    InternalPluginFormat empty;
    EXPECT_TRUE (empty.searchPathsForPlugins ({}, true, true).isEmpty());

    auto format = makeCatalogueFormat();
    const auto identifiers = format->searchPathsForPlugins ({}, false, false);
    EXPECT_EQ (identifiers.size(), 12);
    EXPECT_EQ (identifiers[0], "internal:ombrelith");
    EXPECT_EQ (identifiers[11], "internal:vodiv");

    format->addType (kavi::getVolumePluginType());
    juce::OwnedArray<juce::PluginDescription> found;
    format->findAllTypesForFile (found, "internal:volume");
    EXPECT_EQ (found.size(), 1);
    format->findAllTypesForFile (found, "internal:none");
    EXPECT_EQ (found.size(), 1);
    EXPECT_TRUE (format->fileMightContainThisPluginType ("internal:limiter"));
    EXPECT_FALSE (format->fileMightContainThisPluginType ("internal:Limiter"));
}

TEST (PluginWrapper, MirrorsBusesParametersLatencyAndState)
{
    InternalPluginFormat format;
    format.addType (plainEntry());
    auto created = create (format, "test:plain");
    ASSERT_NE (created.instance, nullptr);

    auto* wrapper = dynamic_cast<kavi::PluginWrapper*> (created.instance.get());
    ASSERT_NE (wrapper, nullptr);
    auto* plain = dynamic_cast<PlainProcessor*> (wrapper->getWrappedProcessor());
    ASSERT_NE (plain, nullptr);
    EXPECT_EQ (plain->prepared, 1);

    EXPECT_EQ (wrapper->getBusCount (true), 0);
    ASSERT_EQ (wrapper->getBusCount (false), 1);
    EXPECT_EQ (wrapper->getBus (false, 0)->getName(), "Main Out");
    EXPECT_EQ (wrapper->getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());

    ASSERT_EQ (wrapper->getParameters().size(), 2);
    auto* gain = wrapper->getParameters()[0];
    EXPECT_EQ (gain->getName (100), "Gain");
    gain->setValue (0.75f);
    EXPECT_FLOAT_EQ (plain->getParameters()[0]->getValue(), 0.75f);

    // Latency is the wrapped processor's, also when it changes.
    EXPECT_EQ (wrapper->getLatencySamples(), 32);
    plain->setLatencySamples (100);
    EXPECT_EQ (wrapper->getLatencySamples(), 100);

    juce::MemoryBlock fromWrapper, fromPlain;
    wrapper->getStateInformation (fromWrapper);
    plain->getStateInformation (fromPlain);
    EXPECT_EQ (fromWrapper, fromPlain);

    juce::PluginDescription description;
    wrapper->fillInPluginDescription (description);
    EXPECT_EQ (description.fileOrIdentifier, "test:plain");

    // A layout with another bus count is refused without asking the processor.
    auto twoOutputs = wrapper->getBusesLayout();
    twoOutputs.outputBuses.add (juce::AudioChannelSet::stereo());
    const int queries = plain->layoutQueries;
    EXPECT_FALSE (wrapper->checkBusesLayoutSupported (twoOutputs));
    EXPECT_EQ (plain->layoutQueries, queries);

    // Bus changes of the wrapper reach the processor, at the latest when prepared.
    ASSERT_TRUE (wrapper->addBus (false));
    EXPECT_EQ (plain->getBusCount (false), 2);
    EXPECT_EQ (wrapper->getBus (false, 1)->getDefaultLayout(), plain->getBus (false, 1)->getDefaultLayout());
    ASSERT_TRUE (plain->removeBus (false));
    wrapper->prepareToPlay (44100.0, 128);
    EXPECT_EQ (plain->getBusCount (true), wrapper->getBusCount (true));
    EXPECT_EQ (plain->getBusCount (false), wrapper->getBusCount (false));
    EXPECT_EQ (plain->getSampleRate(), 44100.0);
    EXPECT_EQ (plain->prepared, 2);
}

//==============================================================================
namespace
{
VstIntPtr probeDispatch (AEffect* effect, int opcode, int, VstIntPtr, void* ptr, float)
{
    if ((opcode == effGetEffectName || opcode == effGetProductString) && ptr != nullptr)
    {
        std::strcpy (static_cast<char*> (ptr), "Probe Engine");
        return 1;
    }
    if (opcode == effGetVstVersion)
        return 2400;
    if (opcode == effClose)
        delete effect;
    return 0;
}

void probeProcess (AEffect*, float**, float**, int) {}
void probeSetParameter (AEffect*, int, float) {}
float probeGetParameter (AEffect*, int) { return 0.0f; }

AEffect* probeMain (audioMasterCallback)
{
    auto* effect = new AEffect {};
    effect->magic = 0x56737450;
    effect->dispatcher = probeDispatch;
    effect->setParameter = probeSetParameter;
    effect->getParameter = probeGetParameter;
    effect->processReplacing = probeProcess;
    effect->numOutputs = 2;
    effect->flags = effFlagsCanReplacing | effFlagsIsSynth;
    effect->uniqueID = 0x4b505242;
    effect->version = 1;
    return effect;
}
} // namespace

TEST (InternalPluginCatalogue, HostsAnEngineFromItsEntryFunction)
{
    EXPECT_EQ (kavi::createHostedVstFromMainFunction (nullptr, 44100.0, 256), nullptr);

    auto engine = kavi::createHostedVstFromMainFunction (reinterpret_cast<void*> (&probeMain), 44100.0, 256);
    ASSERT_NE (engine, nullptr);
    EXPECT_EQ (engine->getName(), "Probe Engine");
    EXPECT_EQ (engine->getTotalNumOutputChannels(), 2);
}
