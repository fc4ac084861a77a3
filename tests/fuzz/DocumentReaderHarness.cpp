#include "tests/fuzz/DocumentReaderHarness.h"

#include "dsp/nodes/VLFOGate.h"
#include "dsp/nodes/VOscDrumRomple.h"
#include "dsp/nodes/VStepPattern.h"
#include "foundation/VFoundationLibrary.h"
#include "foundation/VXMLFile.h"
#include "kavi_core_framework/state/ValueTreeStream.h"
#include "kavi_ostrel_plugin_core/processor/ZRQPresetUpgrades.h"
#include "kavi_sound_library/FavouriteLibrary.h"
#include "kavi_sound_library/PresetParser.h"
#include "kavi_sound_library/Soundpack.h"
#include "kavi_sound_library/UserCollection.h"
#include "kavi_vodiv_core/VodivAudioProcessor.h"
#include "synth_engine/DIZeruvFactory.h"
#include "synth_engine/SynthWendrimMulti.h"
#include "tests/support/TestEnvironment.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <string>
#include <vector>

namespace kavi::fuzz
{
namespace
{
/** A quiet logger: the readers log every refusal, and a fuzzer runs
    millions of them. */
struct SilentLogger : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

juce::File scratchFolder()
{
    static const juce::File folder = kavi::test::makeScratchFolder ("readers");
    return folder;
}

juce::File writeScratch (const juce::File& file, const std::uint8_t* data, std::size_t size)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithData (data, size);
    return file;
}

/** A fresh, empty folder of the scratch area, for readers that scan folders. */
juce::File emptyFolder (const juce::String& name)
{
    auto folder = scratchFolder().getChildFile (name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

VstIntPtr quietHost (AEffect*, int opcode, int, VstIntPtr, void*, float)
{
    return opcode == 1 ? 2400 : 0; // the host's version; nothing else answered
}

/** One engine for the whole run: building sixteen pads per input would
    leave no time for the inputs. */
SynthEngine::SynthWendrimMulti& engine()
{
    static SynthEngine::SynthWendrimMulti* synth = [] {
        static auto* factory = new SynthEngine::SynthWendrimMultiFactory ("Ombrelith", nullptr);
        return factory->CreateSynth (&quietHost);
    }();
    return *synth;
}

vodiv::VodivAudioProcessor& rack()
{
    static auto* processor = new vodiv::VodivAudioProcessor();
    return *processor;
}
} // namespace

void prepareReaderEnvironment()
{
    static const bool prepared = [] {
        kavi::test::redirectHomeForTests();
        juce::MessageManager::getInstance();
        if (! VFoundation::IsLibraryInitialized())
            VFoundation::InitializeLibrary();
        static SilentLogger logger;
        if (juce::Logger::getCurrentLogger() == nullptr)
            juce::Logger::setCurrentLogger (&logger);
        return true;
    }();
    (void) prepared;
}

void feedHostState (const std::uint8_t* data, std::size_t size)
{
    prepareReaderEnvironment();
    auto tree = ValueTreeStream::read (data, size, "fuzz");
    if (! tree.isValid())
        return;
    const auto upgraded = ZRQPresetUpgrades::upgradeAndValidate (tree);
    (void) upgraded.createXml();
}

void feedEngineChunk (const std::uint8_t* data, std::size_t size)
{
    prepareReaderEnvironment();
    auto& synth = engine();
    // Documents are told from paths and uids by their length: short inputs
    // are also tried as the start of a document.
    constexpr std::size_t documentLength = 4096;
    std::vector<char> bytes (data, data + size);
    for (const bool padded : { false, true })
    {
        if (padded)
        {
            if (bytes.size() >= documentLength)
                break;
            bytes.resize (documentLength, ' ');
        }
        const int length = (int) bytes.size();
        synth.setChunk (bytes.data(), length, 0);
        synth.setChunk (bytes.data(), length, 1000 + (int) (size % 16));
    }
    void* saved = nullptr;
    synth.getChunk (&saved, 0);
}

void feedPresetFile (const std::uint8_t* data, std::size_t size)
{
    prepareReaderEnvironment();
    auto& synth = engine();
    const juce::File presets = juce::File (synth.PatchManager().userRoot).getChildFile ("Presets").getChildFile ("Fuzz");
    for (const char* name : { "kit.Ombrelith", "pad.Ombrelith_single" })
    {
        const auto file = writeScratch (presets.getChildFile (name), data, size);
        const auto path = file.getFullPathName().toStdString();
        if (file.hasFileExtension ("Ombrelith"))
            synth.LoadKit (path, false);
        else
            synth.LoadPad (path, (int) (size % 16), false);

        const auto type = PresetParser::getPluginType (file);
        (void) PresetParser::getTags (file, type);
        (void) PresetParser::parseOuterElement (file);
        (void) PresetParser::getOuterElementAttribute (file, "uuid");
    }
}

void feedRackDocument (const std::uint8_t* data, std::size_t size)
{
    prepareReaderEnvironment();
    rack().getModel().loadStateFromFile (writeScratch (scratchFolder().getChildFile ("Fuzz.vodiv"), data, size));
    auto written = rack().getModel().createXml (false, vodiv::ShouldResetMacros::no);
    (void) written;
}

void feedPatternFile (const std::uint8_t* data, std::size_t size)
{
    prepareReaderEnvironment();
    const auto file = writeScratch (scratchFolder().getChildFile ("000 Fuzz.vrellpattern"), data, size);
    auto pattern = VFoundation::MakeRef<VDSP::StepPattern>();
    {
        VFoundation::VXMLFile xml (VFoundation::IXMLFileIO::kModeRead, file.getFullPathName().toRawUTF8(), "root", nullptr);
        if (xml.IsValid())
            xml.SerializeObject ("StepPattern", *pattern);
    }
    VDSP::VLFOGate::PrepareForSequencer (*pattern);
    for (unsigned int t = 0; t < VDSP::StepPattern::kTrackCount; ++t)
        if (auto* track = pattern->GetTrackPtr (t))
            for (unsigned int s = 0; s < track->GetTrackLength() && s < track->GetNumberOfSteps(); ++s)
                (void) track->GetStep ((int) s)->IsStepOn();
}

void feedLibraryFiles (const std::uint8_t* data, std::size_t size)
{
    prepareReaderEnvironment();
    {
        const auto folder = emptyFolder ("pack");
        writeScratch (folder.getChildFile ("Fuzz" + Soundpack::manifestFileExtension), data, size);
        (void) SoundpackLoader::loadFromDirectory ({ PluginType::Ombrelith, PluginType::Vodiv }, folder);
    }
    {
        const auto folder = emptyFolder ("collections");
        const auto file = writeScratch (folder.getChildFile ("Fuzz" + UserCollectionState::fileExtension), data, size);
        (void) UserCollectionState::readCollection (file);
    }
    {
        const auto folder = emptyFolder ("favourites");
        FavouriteLibrary favourites (writeScratch (folder.getChildFile ("favourites.xml"), data, size));
        (void) FavouriteLibrary::isFavourite (favourites.tree, "0123456789abcdef0123456789abcdef");
        favourites.serialiser.stopTimer();
    }
}

void feedSampleMetadata (const std::uint8_t* data, std::size_t size)
{
    prepareReaderEnvironment();
    const auto file = writeScratch (scratchFolder().getChildFile ("sample.wav.kavimetadata"), data, size);
    VFoundation::SString uuid;
    VDSP::VOscDrumRomple::SampleDatabase::ReadUUIDFromMetadata (file.getFullPathName().toRawUTF8(), uuid);
}

void feedAllReaders (const std::uint8_t* data, std::size_t size)
{
    feedHostState (data, size);
    feedEngineChunk (data, size);
    feedPresetFile (data, size);
    feedRackDocument (data, size);
    feedPatternFile (data, size);
    feedLibraryFiles (data, size);
    feedSampleMetadata (data, size);
}
} // namespace kavi::fuzz
