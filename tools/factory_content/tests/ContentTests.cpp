// The installed content as the plug-in meets it: a fresh instance starts with
// the default kit and the four start-up rack presets, whose effects are
// really in the racks and survive a host save and restore. Also the tables'
// own checks and a second install over the first.

#include "tools/factory_content/tests/ContentFixture.h"

#include "kavi_ostrel_plugin_core/sync/StartupSynchroniser.h"
#include "dsp/nodes/VOscDrumRomple.h"
#include "dsp/nodes/VStepPattern.h"
#include "foundation/VXMLFile.h"
#include "dsp/support/TUNScale.h"
#include "tests/support/TestEnvironment.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

using namespace kavi;
using namespace kavi::factory;

namespace
{
/** The racks' uids and effect lists as the instance holds them, in rack order. */
std::vector<std::pair<juce::String, juce::StringArray>> rackContents (OstrelPluginProcessor& processor)
{
    std::vector<std::pair<juce::String, juce::StringArray>> contents;
    auto racks = fixture::racksOf (processor);
    auto& manager = processor.getCoreDependencies().multiVodivManager;
    for (int i = 0; i < StartupSynchroniser::numRacks; ++i)
    {
        const auto uid = manager.getPresetUid (i);
        juce::StringArray effects;
        for (auto* rack : racks)
            if (rack->getModel().getUuid() == uid)
                effects = fixture::effectsOf (*rack);
        contents.emplace_back (uid, effects);
    }
    return contents;
}

juce::StringArray tableEffects (const RackRow& rack)
{
    juce::StringArray ids;
    for (const auto& e : rack.effects)
        ids.add (e.identifier);
    return ids;
}
} // namespace

TEST (FactoryTables, DescribeFourFullKitsAndTheStartUpRacks)
{
    const auto& tables = fixture::tables();
    EXPECT_TRUE (tables.errors.isEmpty()) << tables.errors.joinIntoString ("\n");
    ASSERT_GE (tables.kits.size(), 4u);
    const juce::StringArray categories { "Kick", "Snare", "Clap", "Closed Hat", "Open Hat", "Tom", "Rim", "Cymbal", "Percussion" };
    for (const auto& kit : tables.kits)
        for (int pad = 0; pad < 16; ++pad)
        {
            const auto* row = tables.findPad (kit.key, pad);
            ASSERT_NE (row, nullptr) << kit.name << " pad " << pad;
            EXPECT_TRUE (categories.contains (row->category)) << row->name << ": " << row->category;
        }

    ASSERT_GE (tables.racks.size(), (size_t) StartupSynchroniser::numRacks);
    for (int i = 0; i < StartupSynchroniser::numRacks; ++i)
    {
        EXPECT_EQ (tables.racks[(size_t) i].uid, juce::String (StartupSynchroniser::rackDefaultUids[(size_t) i]));
        EXPECT_FALSE (tables.racks[(size_t) i].effects.empty());
    }
}

TEST (FactoryTables, MalformedRowsAreReportedNotGuessed)
{
    const auto folder = kavi::test::makeScratchFolder ("bad-tables");
    folder.getChildFile ("kits.txt").replaceWithText ("only | two\n");
    folder.getChildFile ("pads.txt").replaceWithText ("k | 16 | Pad | Kick | | WavePitch=-20 st\n"
                                                      "k | 1 | Pad | Kick | | WavePitch\n");
    folder.getChildFile ("racks.txt").replaceWithText ("# nothing\n");
    const auto tables = readTables (folder);
    EXPECT_EQ (tables.errors.size(), 3) << tables.errors.joinIntoString ("\n");
    EXPECT_TRUE (tables.kits.empty());
    ASSERT_EQ (tables.pads.size(), 1u);
    EXPECT_TRUE (tables.pads[0].settings.empty());

    // An unknown parameter or effect stops the install with a clear report.
    folder.getChildFile ("kits.txt").replaceWithText ("k | K | 00000000000000000000000000000001 | d | Electronic\n");
    juce::String pads;
    for (int pad = 0; pad < 16; ++pad)
        pads << "k | " << pad << " | P" << pad << " | Kick | | " << (pad == 3 ? "NoSuchParameter=1" : "WavePitch=-20 st") << "\n";
    folder.getChildFile ("pads.txt").replaceWithText (pads);
    folder.getChildFile ("racks.txt").replaceWithText ("00000000000000000000000000000002 | R | | kaviNoSuchEffect\n");
    InstallFolders target;
    target.libraryKits = folder.getChildFile ("out");
    const auto report = installFactoryContent (readTables (folder), target);
    EXPECT_FALSE (report.ok());
    EXPECT_TRUE (report.errors.joinIntoString ("\n").contains ("NoSuchParameter"));
}

TEST (FactoryContent, InstallingTwiceWritesTheSameFiles)
{
    const auto folder = kavi::test::makeScratchFolder ("twice");
    InstallFolders target;
    target.libraryKits = folder.getChildFile ("kits");
    target.libraryPads = folder.getChildFile ("pads");
    target.libraryRacks = folder.getChildFile ("racks");
    target.engineResources = folder.getChildFile ("resources");

    const auto snapshot = [&] {
        std::map<juce::String, juce::String> files;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
            files[entry.getFile().getRelativePathFrom (folder)] = entry.getFile().loadFileAsString();
        return files;
    };
    ASSERT_TRUE (installFactoryContent (fixture::tables(), target).ok());
    const auto first = snapshot();
    ASSERT_TRUE (installFactoryContent (fixture::tables(), target).ok());
    EXPECT_EQ (snapshot(), first);
    EXPECT_TRUE (target.engineResources.getChildFile ("default.ombrelith").existsAsFile());

    // The step patterns read back, as the pads' sequencer reads them, to the table's steps.
    for (const auto& row : fixture::tables().patterns)
    {
        SCOPED_TRACE (row.name.toStdString());
        const auto file = target.engineResources.getChildFile ("FactorySounds")
                              .getChildFile (juce::String::formatted ("%03d ", row.index) + row.name + ".vrellpattern");
        auto pattern = VFoundation::MakeRef<VDSP::StepPattern>();
        VFoundation::VXMLFile xml (VFoundation::IXMLFileIO::kModeRead, file.getFullPathName().toRawUTF8(), "root", nullptr);
        ASSERT_TRUE (xml.IsValid());
        ASSERT_TRUE (xml.SerializeObject ("StepPattern", *pattern));
        for (int t = 0; t < row.tracks.size(); ++t)
            for (int i = 0; i < row.tracks[t].length(); ++i)
            {
                auto* track = pattern->GetTrackPtr ((unsigned int) t);
                ASSERT_NE (track, nullptr);
                EXPECT_EQ (track->GetStep (i)->IsStepOn(), row.tracks[t][i] != '.') << "track " << t << " step " << i;
            }
    }
    // The default pad preset, each kit with its sixteen pad presets, the racks, the patterns and
    // the three factory settings files.
    EXPECT_EQ (first.size(), 1 + fixture::tables().kits.size() * 17 + fixture::tables().racks.size() + fixture::tables().patterns.size() + 3);
}

TEST (FactoryContent, FreshInstanceStartsWithTheDefaultKitAndTheFourRacks)
{
    ASSERT_TRUE (fixture::installOnce().ok()) << fixture::installOnce().errors.joinIntoString ("\n");
    const auto& tables = fixture::tables();

    juce::MemoryBlock saved;
    {
        OstrelPluginProcessor processor;
        ASSERT_TRUE (fixture::waitUntilStarted (processor)) << "start-up did not complete";
        EXPECT_EQ (processor.getCoreDependencies().state.synthState.getSynthPresetUid(), tables.kits.front().uid);
        // Nothing the start-up loaded can be undone, also once the host
        // parameters that follow the racks have caught up.
        kavi::test::pumpFor (1000);
        EXPECT_FALSE (processor.getCoreDependencies().undoManager.canUndo());
        // Every pad has a part kind, which the editor colours it by.
        for (const auto& pad : processor.getCoreDependencies().state.modeMembers.padState.pads)
            EXPECT_NE (pad.kind, DrumPad::PartKind::none) << "pad " << pad.index << " " << pad.preset.name;

        const auto contents = rackContents (processor);
        for (int i = 0; i < StartupSynchroniser::numRacks; ++i)
        {
            const auto& row = tables.racks[(size_t) i];
            EXPECT_EQ (contents[(size_t) i].first, row.uid) << "rack " << i;
            EXPECT_EQ (contents[(size_t) i].second, tableEffects (row)) << "rack " << i;
        }
        processor.getStateInformation (saved);
    }

    OstrelPluginProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    ASSERT_TRUE (fixture::waitUntilStarted (restored));
    EXPECT_EQ (restored.getCoreDependencies().state.synthState.getSynthPresetUid(), tables.kits.front().uid);
    const auto contents = rackContents (restored);
    for (int i = 0; i < StartupSynchroniser::numRacks; ++i)
    {
        EXPECT_EQ (contents[(size_t) i].first, tables.racks[(size_t) i].uid) << "rack " << i;
        EXPECT_EQ (contents[(size_t) i].second, tableEffects (tables.racks[(size_t) i])) << "rack " << i;
    }
}

TEST (FactoryContent, TuningFilesReadBackAsTheirScales)
{
    const auto folder = kavi::test::makeScratchFolder ("tunings");
    for (const auto& row : fixture::tables().tunings)
    {
        SCOPED_TRACE (row.name.toStdString());
        const auto file = folder.getChildFile (row.name + ".tun");
        ASSERT_TRUE (file.replaceWithText (tuningFileText (row)));
        VDSP::TUN::CSingleScale scale;
        ASSERT_EQ (scale.Read (file.getFullPathName().toRawUTF8()), 1);
        // Every degree of every octave sits at its cents above C-1.
        for (int note : { 0, 9, 60, 64, 67, 69, 127 })
        {
            const double cents = 1200.0 * (note / 12) + row.cents[(size_t) (note % 12)];
            EXPECT_NEAR (scale.GetMIDINoteFreqHz (note), 8.1757989156437 * std::pow (2.0, cents / 1200.0), 1.0e-3) << note;
        }
    }
}

TEST (FactoryContent, SamplesAreFoundByTheirUidsAndStartWithTheirHit)
{
    ASSERT_TRUE (fixture::installOnce().ok()) << fixture::installOnce().errors.joinIntoString ("\n");
    auto* database = VDSP::VOscDrumRomple::GetDB();
    database->Rescan();
    for (const auto& row : fixture::tables().samples)
    {
        SCOPED_TRACE (row.name.toStdString());
        VFoundation::SString found;
        ASSERT_TRUE (database->Lookup (row.uid.toRawUTF8(), found));
        const juce::File file (found.CString());
        ASSERT_TRUE (file.existsAsFile());

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, 44100.0);
        juce::AudioBuffer<float> audio (1, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, false);
        const int tenth = audio.getNumSamples() / 10;
        EXPECT_NEAR (audio.getMagnitude (0, 0, audio.getNumSamples()), 0.7f, 0.01f);
        EXPECT_GT (audio.getRMSLevel (0, 0, tenth), 10.0f * audio.getRMSLevel (0, audio.getNumSamples() - tenth, tenth)) << "no decay";
    }
}
