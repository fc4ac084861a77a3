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
#include "synth_engine/DIZeruvFactory.h"
#include "synth_engine/SynthWendrimMulti.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <map>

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
                                                      "k | 1 | Pad | Kick | | WavePitch\n"
                                                      "k | 2 | Pad | Kick | | | OnVel+ Level = +3 dB; OnVel+ > Level = loud; "
                                                      "> Level = +3 dB; OnVel+ > Level = 1-2 dB; OnVel+ > Level = -3.5 dB\n");
    folder.getChildFile ("racks.txt").replaceWithText ("# nothing\n");
    const auto tables = readTables (folder);
    EXPECT_EQ (tables.errors.size(), 7) << tables.errors.joinIntoString ("\n");
    EXPECT_TRUE (tables.kits.empty());
    ASSERT_EQ (tables.pads.size(), 2u);
    EXPECT_TRUE (tables.pads[0].settings.empty());
    ASSERT_EQ (tables.pads[1].routes.size(), 1u);
    EXPECT_EQ (tables.pads[1].routes[0].depth, -3.5);
    EXPECT_EQ (tables.pads[1].routes[0].unit, "dB");

    // An unknown parameter or effect stops the install with a clear report.
    folder.getChildFile ("kits.txt").replaceWithText ("k | K | 00000000000000000000000000000001 | d | Electronic\n");
    // So does a route the engine cannot take: an unknown source or target, a
    // parameter that cannot be modulated or has no value to start from, a
    // depth in other units or beyond the parameter's range.
    const std::map<int, std::pair<const char*, const char*>> badRoutes {
        { 4, { "NoSuchSource+ > WavePitch = +3 st", "no modulation source named \"NoSuchSource+\"" } },
        { 5, { "OnVel+ > NoSuchTarget = +3 st", "\"NoSuchTarget\" is no drum parameter" } },
        { 6, { "OnVel+ > FiltMode = +1", "\"FiltMode\" cannot be modulated" } },
        { 7, { "OnVel+ > Cutoff = +3 st", "numeric setting of Cutoff" } },
        { 8, { "OnVel+ > WavePitch = +3 dB", "the depth is in \"dB\", WavePitch in \"st\"" } },
        { 9, { "OnVel+ > WavePitch = +500 st", "\"+480 st\" is outside the range of WavePitch" } },
    };
    juce::String pads;
    for (int pad = 0; pad < 16; ++pad)
    {
        pads << "k | " << pad << " | P" << pad << " | Kick | | " << (pad == 3 ? "NoSuchParameter=1" : "WavePitch=-20 st; FiltMode=L2");
        if (const auto bad = badRoutes.find (pad); bad != badRoutes.end())
            pads << " | " << bad->second.first;
        pads << "\n";
    }
    folder.getChildFile ("pads.txt").replaceWithText (pads);
    folder.getChildFile ("racks.txt").replaceWithText ("00000000000000000000000000000002 | R | | kaviNoSuchEffect\n");
    InstallFolders target;
    target.libraryKits = folder.getChildFile ("out");
    const auto report = installFactoryContent (readTables (folder), target);
    EXPECT_FALSE (report.ok());
    const auto errors = report.errors.joinIntoString ("\n");
    EXPECT_TRUE (errors.contains ("NoSuchParameter"));
    for (const auto& [pad, route] : badRoutes)
        EXPECT_TRUE (errors.contains ("pads.txt k " + juce::String (pad) + ": route ") && errors.contains (route.second))
            << route.first << "\n" << errors;
}

TEST (FactoryTables, RoutesGatherLikeSettings)
{
    const auto folder = kavi::test::makeScratchFolder ("routes");
    folder.getChildFile ("pads.txt").replaceWithText ("base | * | Init | Kick | | Level=-36 dB | OnVel+ > Level = +30 dB\n"
                                                      "k | * | | | | | OnVel+ > Cutoff = +5 st\n"
                                                      "k | 0 | P | Kick | | | OnVel+ > Level = +20 dB\n"
                                                      "k | 1 | P | Kick | | | OnVel+ > Cutoff = 0 st; MnBend+ > Cutoff = -2 st\n");
    const auto tables = readTables (folder);
    const auto describe = [&] (int pad) {
        juce::StringArray routes;
        for (const auto& r : tables.padRoutes ("k", pad))
            routes.add (r.source + ">" + r.target + "=" + juce::String (juce::roundToInt (r.depth)) + r.unit);
        return routes.joinIntoString (", ");
    };
    EXPECT_EQ (describe (0), "OnVel+>Cutoff=5st, OnVel+>Level=20dB");
    EXPECT_EQ (describe (1), "OnVel+>Level=30dB, MnBend+>Cutoff=-2st");
    EXPECT_EQ (describe (2), "OnVel+>Level=30dB, OnVel+>Cutoff=5st");
}

TEST (FactoryContent, TheDefaultPadPlaysSofterAtLowerVelocities)
{
    const auto folder = kavi::test::makeScratchFolder ("default-pad");
    InstallFolders target;
    target.engineResources = folder.getChildFile ("resources");
    ASSERT_TRUE (installFactoryContent (fixture::tables(), target).ok());
    const auto file = target.engineResources.getChildFile ("default.ombrelith");
    ASSERT_TRUE (file.existsAsFile());

    // A new pad is the default pad preset on an engine of its own.
    AEffect* effect = Ombrelith__VSTMain ([] (AEffect*, int opcode, int, VstIntPtr, void*, float) -> VstIntPtr { return opcode == 1 ? 2400 : 0; });
    ASSERT_NE (effect, nullptr);
    auto* synth = static_cast<SynthEngine::SynthWendrimMulti*> (DIZeruv::VIAudioEffectX::fromEffect (effect));
    const std::unique_ptr<AEffect, void (*) (AEffect*)> closer (effect, [] (AEffect* e) { e->dispatcher (e, 1, 0, 0, nullptr, 0.0f); });
    ASSERT_TRUE (synth->LoadOnePresetFromFile (file.getFullPathName().toRawUTF8(), 0));

    const auto play = [&] (int blocks, int velocity) {
        std::vector<float> left (256), right (256);
        float* outs[2] = { left.data(), right.data() };
        float peak = 0.0f;
        for (int block = 0; block < blocks; ++block)
        {
            if ((block == 0 || block == 16) && velocity > 0)
            {
                // Note 36 (pad 1) on, and off again after 16 blocks.
                VstMidiEvent note {};
                note.type = kVstMidiType;
                note.byteSize = sizeof (VstMidiEvent);
                note.midiData[0] = (char) (block == 0 ? 0x90 : 0x80);
                note.midiData[1] = 36;
                note.midiData[2] = (char) velocity;
                VstEventsFixed<1> events;
                events.numEvents = 1;
                events.events[0] = reinterpret_cast<VstEvent*> (&note);
                synth->processEvents (events.AsList());
            }
            synth->processReplacing (nullptr, outs, 256);
            for (float x : left)
                peak = std::max (peak, std::abs (x));
        }
        return peak;
    };
    play (16, 0); // what was published reaches the pad
    std::vector<float> peaks;
    for (int velocity : { 127, 64, 1 })
    {
        play (400, 0); // the last hit dies away
        peaks.push_back (play (40, velocity));
    }
    EXPECT_GT (peaks[0], 0.01f);
    EXPECT_LT (peaks[1], peaks[0]);
    EXPECT_LT (peaks[2], peaks[1]);
    EXPECT_NEAR (20.0 * std::log10 (peaks[0] / std::max (peaks[2], 1.0e-9f)), 30.0, 3.0);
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

TEST (FactoryContent, TheRacksRunAfterStartUpWhetherTheLibraryOrTheChainIsReadyFirst)
{
    ASSERT_TRUE (fixture::installOnce().ok()) << fixture::installOnce().errors.joinIntoString ("\n");

    for (const bool libraryFirst : { true, false })
    {
        SCOPED_TRACE (libraryFirst ? "the library ready before the chain" : "as it comes");
        OstrelPluginProcessor processor;
        auto& core = processor.getCoreDependencies();
        if (libraryFirst)
        {
            // The chain is built on the message thread, which does not run
            // meanwhile; the library's scan runs on a thread of its own and
            // posts its results, which then arrive before the chain is built.
            juce::Thread::sleep (1500);
            ASSERT_NE (core.pluginChain.getBuildState(), PluginChain::connected);
        }
        ASSERT_TRUE (fixture::waitUntilStarted (processor)) << "start-up did not complete";
        kavi::test::pumpFor (300);

        EXPECT_TRUE (core.parameters->vodiv.vodivEnabled->isOn()) << "the effects switch ended off";
        const auto racks = fixture::racksOf (processor);
        ASSERT_EQ (racks.size(), (size_t) StartupSynchroniser::numRacks);
        for (auto* rack : racks)
            EXPECT_FLOAT_EQ (rack->getBypassParameter()->getValue(), 0.0f) << "a rack is bypassed: " << rack->getName();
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
