#include "tools/factory_content/FactoryContent.h"

#include "foundation/VStringMap.h"
#include "foundation/VXMLFile.h"
#include "kavi_sound_library/PresetLocations.h"
#include "kavi_vodiv_core/VodivAudioProcessor.h"
#include "platform/folders/StandardFolders.h"
#include "synth_engine/DIZeruvFactory.h"
#include "synth_engine/SynthWendrimMulti.h"
#include "dsp/nodes/VStepPattern.h"
#include "dsp/framework/DSPNodeState.h"
#include "dsp/voices/ITransmod.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <map>
#include <sstream>

namespace kavi::factory
{
namespace
{
/** The part kind a pad category belongs to, as the first tag of a pad preset
    names it ("Kick", "Snare", "Hi Hat", "Cymbal", "Tom", "Perc"). */
juce::String padKindTag (const juce::String& category)
{
    static const std::map<juce::String, juce::String> kinds {
        { "Kick", "Kick" }, { "Snare", "Snare" },   { "Clap", "Perc" },     { "Closed Hat", "Hi Hat" }, { "Open Hat", "Hi Hat" },
        { "Tom", "Tom" },   { "Rim", "Perc" },      { "Cymbal", "Cymbal" }, { "Percussion", "Perc" },
    };
    const auto found = kinds.find (category);
    return found != kinds.end() ? found->second : category;
}

VstIntPtr quietHost (AEffect*, int opcode, int, VstIntPtr, void*, float) { return opcode == 1 ? 2400 : 0; }

struct Closer
{
    void operator() (SynthEngine::SynthWendrimMulti* s) const
    {
        AEffect* e = s->getAeffect();
        e->dispatcher (e, 1, 0, 0, nullptr, 0.0f);
    }
};
using SynthPtr = std::unique_ptr<SynthEngine::SynthWendrimMulti, Closer>;

SynthPtr makeSynth()
{
    AEffect* e = Ombrelith__VSTMain (&quietHost);
    return SynthPtr (e != nullptr ? static_cast<SynthEngine::SynthWendrimMulti*> (DIZeruv::VIAudioEffectX::fromEffect (e)) : nullptr);
}

/** Runs a few blocks so that what was published reaches the parts. */
void settle (SynthEngine::SynthWendrimMulti& synth)
{
    float l[64] = {}, r[64] = {};
    float* outs[2] = { l, r };
    for (int i = 0; i < 4; ++i)
        synth.processReplacing (nullptr, outs, 64);
}

std::string path (const juce::File& f) { return f.getFullPathName().toStdString(); }

/** A pad's sound as the engine's string state: the table's values as texts
    the parameters read back, plus its name, tags and identifier. */
SynthEngine::SynthStringState padState (const Settings& settings, const juce::String& name, const juce::StringArray& tags,
                                        const juce::String& uid, const Tables& tables, juce::StringArray& errors)
{
    SynthEngine::SynthStringState state;
    for (const auto& [key, value] : settings)
    {
        if (key == "Sample")
        {
            // The sample player's node state: the sample's uid and no grain sample.
            const auto* sample = tables.findSample (value);
            if (sample == nullptr)
            {
                errors.add ("pad " + name + ": no sample named " + value.quoted());
                continue;
            }
            auto* node = new VDSP::DSPStringState();
            node->m_targetNodeName = "VisDrumRomple";
            node->AddParam ("SampleUUID", sample->uid.toRawUTF8());
            node->AddParam ("GrainUUID", "");
            state.dspNodes.AddObject (node);
            node->Release();
            continue;
        }
        auto* tuple = new SynthEngine::SynthParamTuple (key.toRawUTF8(), value.toRawUTF8());
        state.preset.params.AddObject (tuple);
        tuple->Release();
    }
    state.preset.name = name.toRawUTF8();
    state.presetName = name.toRawUTF8();
    state.tags = tags.joinIntoString (",").toRawUTF8();
    state.uuid = uid.toRawUTF8();
    return state;
}

/** A number and the unit after it, as in "-36 dB" or "+6 st"; false when the text starts with no number. */
bool splitNumber (const juce::String& text, double& number, juce::String& unit)
{
    const auto t = text.trim();
    const auto digits = t.initialSectionContainingOnly ("+-0123456789.");
    if (! digits.containsAnyOf ("0123456789") || digits.lastIndexOfAnyOf ("+-") > 0)
        return false;
    number = digits.getDoubleValue();
    unit = t.substring (digits.length()).trim();
    return true;
}

juce::String numberText (double value, const juce::String& unit)
{
    auto text = juce::String (value, 3);
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    if (text == "-0")
        text = "0";
    if (value > 0.0)
        text = "+" + text;
    return unit.isEmpty() ? text : text + " " + unit;
}

/** The engine's text for a parameter at a position. */
juce::String engineText (VDSP::VDSPAdaptor& a, int index, float position)
{
    VDSP::SParameterInfo info;
    info.m_valueSupplied = 1;
    info.m_index = index;
    info.m_value01 = position;
    a.GetParameterInformation (info, VDSP::VDSPPortConvert::kExact);
    return juce::String::fromUTF8 (info.m_text);
}

/** The pad's modulation as the engine's own preset values: per route a slot
    with its source, a scale of "1" and the text the target reaches at a
    source of 1 (its setting plus the depth); the slots after the last route
    are emptied. A route the engine cannot take is reported, not written. */
Settings routeSettings (SynthEngine::SynthWendrimMulti& synth, const Settings& settings, const ModRoutes& routes, const juce::String& where,
                        juce::StringArray& errors)
{
    Settings result;
    auto* a = synth.Adaptor (0);
    auto* tm = a != nullptr && a->GetRoot() != nullptr ? a->GetRoot()->GetTransmod() : nullptr;
    if (tm == nullptr)
    {
        if (! routes.empty())
            errors.add (where + ": the drum voice has no modulation matrix");
        return result;
    }
    int slot = 0;
    for (const auto& route : routes)
    {
        const auto what = where + ": route " + route.source + " > " + route.target;
        int source = -1;
        tm->GetModSourceIndexForName (route.source.toRawUTF8(), source);
        const int index = a->GetIndexForParamNamed (route.target.toRawUTF8());
        const auto* port = index >= 0 ? a->GetControlInPort (index) : nullptr;
        if (source < 0)
        {
            errors.add (what + ": no modulation source named " + route.source.quoted());
            continue;
        }
        if (port == nullptr || port->IsEnum())
        {
            errors.add (what + ": " + route.target.quoted() + (index < 0 ? " is no drum parameter" : " cannot be modulated"));
            continue;
        }
        if (slot >= tm->GetModCount())
        {
            errors.add (what + ": more routes than the " + juce::String (tm->GetModCount()) + " modulation slots");
            break;
        }

        // The target's value text in the pad's settings; the last one wins.
        juce::String baseText;
        for (const auto& [key, value] : settings)
            if (key == route.target)
                baseText = value;
        double base = 0.0;
        juce::String unit;
        if (baseText.isEmpty() || ! splitNumber (baseText, base, unit))
        {
            errors.add (what + ": the pad needs a numeric setting of " + route.target + " to route to, has " + baseText.quoted());
            continue;
        }
        if (! unit.equalsIgnoreCase (route.unit))
        {
            errors.add (what + ": the depth is in " + route.unit.quoted() + ", " + route.target + " in " + unit.quoted());
            continue;
        }
        // The engine must read the modulated value back as written: inside the
        // parameter's range and in its units.
        const auto targetText = numberText (base + route.depth, unit);
        const float position = port->ConvertFromText01Exact (targetText.toRawUTF8(), VDSP::VDSPPortConvert::kExact);
        double shown = 0.0;
        juce::String shownUnit;
        if (! splitNumber (engineText (*a, index, position), shown, shownUnit)
            || std::abs (shown - (base + route.depth)) > 0.01 * std::abs (route.depth) + 0.01)
        {
            errors.add (what + ": " + targetText.quoted() + " is outside the range of " + route.target);
            continue;
        }
        result.emplace_back ("ModSource" + juce::String (slot), route.source);
        result.emplace_back ("ModScale" + juce::String (slot), "1");
        result.emplace_back ("ModMute" + juce::String (slot), "0");
        result.emplace_back (route.target + "Mod" + juce::String (slot + 1), targetText);
        ++slot;
    }
    for (; slot < tm->GetModCount(); ++slot)
    {
        result.emplace_back ("ModSource" + juce::String (slot), "0");
        result.emplace_back ("ModScale" + juce::String (slot), "0");
        result.emplace_back ("ModMute" + juce::String (slot), "0");
    }
    return result;
}

/** Checks every setting names a parameter of the drum graph and that its text reads back. */
void checkSettings (SynthEngine::SynthWendrimMulti& synth, const Settings& settings, const juce::String& where, juce::StringArray& errors)
{
    auto* a = synth.Adaptor (0);
    for (const auto& [key, value] : settings)
    {
        if (key == "VoiceCount" || key == "UnisonCount" || key == "Sample")
            continue;
        const int index = a->GetIndexForParamNamed (key.toRawUTF8());
        if (index < 0)
            errors.add (where + ": no drum parameter named " + key.quoted());
    }
}

/** Loads a pad's settings onto a pad of the engine through a pad preset file. */
bool loadPad (SynthEngine::SynthWendrimMulti& synth, int pad, const SynthEngine::SynthStringState& state, const juce::File& scratch)
{
    const auto file = scratch.getChildFile (juce::String (state.presetName.CString()) + ".ombrelith_single");
    {
        VFoundation::VXMLFile xml;
        if (! xml.OpenFileForWrite (path (file).c_str(), "root", nullptr))
            return false;
        xml.WriteObject (nullptr, state);
        if (! xml.CloseFile())
            return false;
    }
    const bool loaded = synth.LoadOnePresetFromFile (path (file).c_str(), pad);
    settle (synth);
    // The pad's string state keeps identifier and tags from the table.
    auto& live = synth.PadFloatState (pad);
    live.uuid = state.uuid;
    live.tags = state.tags;
    live.name = state.presetName;
    file.deleteFile();
    return loaded;
}

/** Sets root attributes the engine's kit writer leaves to the engine's members. */
bool setRootAttributes (const juce::File& file, const std::vector<std::pair<juce::String, juce::String>>& attributes)
{
    auto xml = juce::parseXML (file);
    if (xml == nullptr)
        return false;
    for (const auto& [key, value] : attributes)
        xml->setAttribute (key, value);
    return xml->writeTo (file);
}

void writeStringMap (const juce::File& file, const char* objectName, const std::vector<std::pair<const char*, const char*>>& entries,
                     InstallReport& report)
{
    VFoundation::VStringMap map (objectName);
    for (const auto& [key, value] : entries)
        map.Add (key, value);
    VFoundation::VXMLFile xml;
    if (xml.OpenFileForWrite (path (file).c_str(), "root", nullptr) && xml.WriteObject (objectName, map) && xml.CloseFile())
        report.written.add (file.getFullPathName());
    else
        report.errors.add ("cannot write " + file.getFullPathName());
}

/** The folder files are written to: `physical` when given, with `link` made
    a symbolic link to it; otherwise `link` itself. */
juce::File placeFolder (const juce::File& physical, const juce::File& link, InstallReport& report)
{
    if (physical == juce::File())
    {
        if (link != juce::File())
            link.createDirectory();
        return link;
    }
    physical.createDirectory();
    if (link == juce::File())
        return physical;
    if (link.isSymbolicLink() && link.getLinkedTarget() == physical)
        return physical;
    if (link.isSymbolicLink() || link.existsAsFile())
        link.deleteFile();
    else if (link.isDirectory())
        link.deleteRecursively(); // an earlier install's copy
    link.getParentDirectory().createDirectory();
    if (! physical.createSymbolicLink (link, true))
        report.errors.add ("cannot link " + link.getFullPathName() + " to " + physical.getFullPathName());
    return physical;
}

/** The engine's settings files. The factory folder (beside the resources)
    gets all three; the user's folder gets the kit categories, which only the
    factory writes, and a "ui.xml" only when the user has none. The user's
    "io.xml" is the engine's own: it writes it when it closes. */
void writeSettings (SynthEngine::SynthWendrimMulti& synth, const Tables& tables, const InstallFolders& folders, InstallReport& report)
{
    // Categories of the kits, keyed by the upper-case first word of their file names.
    std::vector<std::string> keys, values;
    for (const auto& kit : tables.kits)
    {
        keys.push_back (kit.name.upToFirstOccurrenceOf (" ", false, false).toUpperCase().toStdString());
        values.push_back ((kit.tags.isEmpty() ? juce::String ("Kit") : kit.tags[0]).toStdString());
    }
    std::vector<std::pair<const char*, const char*>> categories;
    for (size_t i = 0; i < keys.size(); ++i)
        categories.emplace_back (keys[i].c_str(), values[i].c_str());
    const std::vector<std::pair<const char*, const char*>> ui { { "UIScaling", "3" } };

    if (folders.engineResources != juce::File())
    {
        const auto factory = folders.engineResources.getSiblingFile ("Settings");
        factory.createDirectory();
        writeStringMap (factory.getChildFile ("Categories.xml"), "categories", categories, report);
        writeStringMap (factory.getChildFile ("ui.xml"), "ui", ui, report);

        // "io" with every key at its default, then part 1's parameter map.
        VFoundation::VStringMap io ("io");
        io.Add ("NumInputs", "2");
        io.Add ("NumOutputs", "2");
        io.Add ("OversampleRealtime", "1");
        io.Add ("OversampleRender", "1");
        io.Add ("Microtuning", "");
        const auto file = factory.getChildFile ("io.xml");
        VFoundation::VXMLFile xml;
        if (xml.OpenFileForWrite (path (file).c_str(), "root", nullptr) && xml.WriteObject ("io", io)
            && xml.WriteObject ("param_map", synth.ParamManager (0)) && xml.CloseFile())
            report.written.add (file.getFullPathName());
        else
            report.errors.add ("cannot write " + file.getFullPathName());
    }

    if (folders.engineSettings != juce::File())
    {
        folders.engineSettings.createDirectory();
        writeStringMap (folders.engineSettings.getChildFile ("Categories.xml"), "categories", categories, report);
        if (! folders.engineSettings.getChildFile ("ui.xml").existsAsFile())
            writeStringMap (folders.engineSettings.getChildFile ("ui.xml"), "ui", ui, report);
    }
}

void writeKitsAndPads (const Tables& tables, const InstallFolders& folders, InstallReport& report)
{
    const auto kitFolder = placeFolder (folders.enginePresets, folders.libraryKits, report);
    const auto padFolder = placeFolder (folders.enginePads, folders.libraryPads, report);

    auto synth = makeSynth();
    if (synth == nullptr)
    {
        report.errors.add ("the drum engine could not be started");
        return;
    }
    // The samples were written first; the process-wide sample database may
    // have scanned its folder before they were there.
    if (folders.engineSamples != juce::File())
        synth->AddSamplePathToDatabase (path (folders.engineSamples), false);
    synth->RescanSamplePaths();
    settle (*synth);
    const auto scratch = juce::File::createTempFile ("factory-pads");
    scratch.createDirectory();

    // The default pad preset: the base row alone, on pad 1.
    if (const auto* base = tables.findPad ("base", -1))
    {
        checkSettings (*synth, base->settings, "pads.txt base", report.errors);
        auto settings = base->settings;
        for (auto& s : routeSettings (*synth, base->settings, base->routes, "pads.txt base", report.errors))
            settings.push_back (std::move (s));
        loadPad (*synth, 0, padState (settings, base->name, base->tags, stableUid ("pad/base"), tables, report.errors), scratch);
        if (folders.engineResources != juce::File())
        {
            folders.engineResources.createDirectory();
            const auto file = folders.engineResources.getChildFile ("default.ombrelith");
            if (synth->SaveOnePresetToFile (path (file).c_str(), 0))
                report.written.add (file.getFullPathName());
            else
                report.errors.add ("cannot write " + file.getFullPathName());
        }
    }

    for (const auto& kit : tables.kits)
    {
        for (int pad = 0; pad < 16; ++pad)
        {
            const auto* row = tables.findPad (kit.key, pad);
            if (row == nullptr)
            {
                report.errors.add ("kit " + kit.key + " has no pad " + juce::String (pad));
                continue;
            }
            auto settings = tables.padSettings (kit.key, pad);
            const auto where = "pads.txt " + kit.key + " " + juce::String (pad);
            checkSettings (*synth, settings, where, report.errors);
            // The routes come last: a parameter's own value resets its depths.
            for (auto& s : routeSettings (*synth, settings, tables.padRoutes (kit.key, pad), where, report.errors))
                settings.push_back (std::move (s));
            // The first tag is the part kind the editor colours the pad by.
            juce::StringArray tags { padKindTag (row->category), row->category };
            tags.addArray (row->tags);
            tags.removeDuplicates (true);
            const auto state = padState (settings, row->name, tags, stableUid ("pad/" + kit.key + "/" + row->name), tables, report.errors);
            if (! loadPad (*synth, pad, state, scratch))
                report.errors.add ("pad " + row->name + " did not load");

            if (padFolder != juce::File())
            {
                const auto folder = padFolder.getChildFile (kit.name);
                folder.createDirectory();
                const auto file = folder.getChildFile (row->name + ".Ombrelith_single");
                if (synth->SaveOnePresetToFile (path (file).c_str(), pad))
                    report.written.add (file.getFullPathName());
                else
                    report.errors.add ("cannot write " + file.getFullPathName());
            }
        }

        if (kitFolder != juce::File())
        {
            const auto file = kitFolder.getChildFile (kitFileName (kit));
            synth->UUID() = kit.uid.toRawUTF8();
            if (synth->SaveMultiPreset (path (file).c_str())
                && setRootAttributes (file, { { "uuid", kit.uid },
                                              { "description", kit.description },
                                              { "tags", kit.tags.joinIntoString (",") },
                                              { "name", kit.name } }))
                report.written.add (file.getFullPathName());
            else
                report.errors.add ("cannot write " + file.getFullPathName());
        }
    }

    writeSettings (*synth, tables, folders, report);
    scratch.deleteRecursively();
}

void writeRacks (const Tables& tables, const InstallFolders& folders, InstallReport& report)
{
    if (folders.libraryRacks == juce::File())
        return;
    folders.libraryRacks.createDirectory();
    for (const auto& rack : tables.racks)
    {
        vodiv::VodivAudioProcessor processor;
        auto& model = processor.getModel();
        std::vector<vodiv::SlotState> slots;
        for (const auto& effect : rack.effects)
        {
            if (! vodiv::Effect::fromIdentifier (effect.identifier).has_value())
            {
                report.errors.add ("racks.txt " + rack.name + ": no effect " + effect.identifier.quoted());
                continue;
            }
            vodiv::SlotState slot;
            slot.effectIdentifier = effect.identifier;
            slots.push_back (std::move (slot));
        }
        model.getChain().replaceSlots (std::move (slots));

        size_t k = 0;
        for (const auto& effect : rack.effects)
        {
            if (! vodiv::Effect::fromIdentifier (effect.identifier).has_value())
                continue;
            if (k >= model.getChain().getSlots().size())
                break;
            auto* slot = model.getChain().getSlots()[k++].first;
            for (const auto& [id, value] : effect.settings)
            {
                ModdableParameter* parameter = nullptr;
                for (auto* p : slot->getParameters())
                    if (p->paramID == id)
                        parameter = p;
                if (parameter == nullptr)
                {
                    report.errors.add ("racks.txt " + rack.name + ": " + effect.identifier + " has no parameter " + id.quoted());
                    continue;
                }
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (value.getFloatValue()));
            }
        }

        auto xml = model.createXml (false, vodiv::ShouldResetMacros::yes);
        const auto file = folders.libraryRacks.getChildFile (rackFileName (rack));
        if (xml == nullptr)
        {
            report.errors.add ("rack " + rack.name + " could not be saved");
            continue;
        }
        xml->setAttribute ("uuid", rack.uid);
        xml->setAttribute ("tags", rack.tags.joinIntoString (","));
        if (xml->writeTo (file))
            report.written.add (file.getFullPathName());
        else
            report.errors.add ("cannot write " + file.getFullPathName());
    }
}
int resolutionFor (const juce::String& text)
{
    using P = VDSP::StepPattern;
    static const std::vector<std::pair<const char*, int>> names { { "1/4", P::Fourth },          { "1/8", P::Eighth },
                                                                  { "1/16", P::Sixteenth },      { "1/32", P::ThirtyTwoth },
                                                                  { "1/8T", P::EighthTriplet }, { "1/16T", P::SixteenthTriplet } };
    for (const auto& [name, value] : names)
        if (text == name)
            return value;
    return -1;
}

/** The step patterns "000" to "031" in the engine's factory pattern folder. */
void writePatterns (const Tables& tables, const juce::File& folder, InstallReport& report)
{
    if (folder == juce::File() || tables.patterns.empty())
        return;
    folder.createDirectory();
    for (const auto& row : tables.patterns)
    {
        const int resolution = resolutionFor (row.resolution);
        int steps = 0;
        for (const auto& t : row.tracks)
            steps = std::max (steps, t.length());
        const auto where = "patterns.txt " + juce::String (row.index) + ": ";
        if (resolution < 0 || steps == 0 || steps > (int) VDSP::StepPattern::kMaxPatternSteps
            || row.tracks.size() > VDSP::StepPattern::kTrackCount)
        {
            report.errors.add (where + "needs a known resolution and 1.." + juce::String (VDSP::StepPattern::kMaxPatternSteps)
                               + " steps in at most " + juce::String (VDSP::StepPattern::kTrackCount) + " tracks");
            continue;
        }

        auto pattern = VFoundation::MakeRef<VDSP::StepPattern>();
        pattern->SetName (row.name.toRawUTF8());
        pattern->SetPatternSteps ((unsigned int) steps);
        pattern->SetResolution (resolution);
        pattern->SetSyncMode (VDSP::StepPattern::Sync);
        for (int t = 0; t < row.tracks.size(); ++t)
        {
            auto track = VFoundation::MakeRef<VDSP::Track> ((unsigned int) steps);
            track->AllocateSteps ((unsigned int) steps);
            track->SetNumberOfSteps ((unsigned int) row.tracks[t].length());
            track->SetTrackLength ((unsigned int) row.tracks[t].length());
            track->TurnOffAllSteps();
            for (int i = 0; i < row.tracks[t].length(); ++i)
            {
                const auto c = row.tracks[t][i];
                if (c != 'x' && c != 'o')
                    continue;
                auto* step = track->GetStep (i);
                step->SetStepOn (true);
                step->SetGraphValue (VDSP::Step::Volume, c == 'x' ? 1.0f : 0.7f);
            }
            pattern->SetTrack ((unsigned int) t, track.get());
        }

        const auto file = folder.getChildFile (juce::String::formatted ("%03d ", row.index) + row.name + ".vrellpattern");
        VFoundation::VXMLFile xml;
        if (xml.OpenFileForWrite (path (file).c_str(), "root", nullptr) && xml.WriteObject ("StepPattern", *pattern)
            && xml.CloseFile())
            report.written.add (file.getFullPathName());
        else
            report.errors.add ("cannot write " + file.getFullPathName());
    }
}
void writeSamples (const Tables& tables, const juce::File& folder, InstallReport& report)
{
    if (folder == juce::File() || tables.samples.empty())
        return;
    folder.createDirectory();
    juce::WavAudioFormat wav;
    for (const auto& row : tables.samples)
    {
        const auto audio = synthesiseSample (row);
        const auto file = folder.getChildFile ("Factory " + row.name + ".wav");
        file.deleteFile();
        bool ok = false;
        if (auto stream = std::unique_ptr<juce::OutputStream> (file.createOutputStream()))
            if (auto writer = std::unique_ptr<juce::AudioFormatWriter> (wav.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0)))
            {
                stream.release(); // the writer owns it now
                ok = writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
            }
        if (! ok)
        {
            report.errors.add ("cannot write " + file.getFullPathName());
            continue;
        }
        report.written.add (file.getFullPathName());

        // The metadata beside it names the sample's uid.
        const auto metadata = file.getSiblingFile (file.getFileName() + ".kavimetadata");
        VFoundation::VString uid (row.uid.toRawUTF8());
        VFoundation::VXMLFile xml;
        if (xml.OpenFileForWrite (path (metadata).c_str(), "root", nullptr) && xml.WriteObject ("UUID", uid) && xml.CloseFile())
            report.written.add (metadata.getFullPathName());
        else
            report.errors.add ("cannot write " + metadata.getFullPathName());
    }
}
void writeTunings (const Tables& tables, const juce::File& folder, InstallReport& report)
{
    if (folder == juce::File() || tables.tunings.empty())
        return;
    folder.createDirectory();
    for (const auto& row : tables.tunings)
    {
        const auto file = folder.getChildFile (row.name + ".tun");
        if (file.replaceWithText (tuningFileText (row)))
            report.written.add (file.getFullPathName());
        else
            report.errors.add ("cannot write " + file.getFullPathName());
    }
}
} // namespace

juce::String tuningFileText (const TuningRow& row)
{
    juce::String text;
    text << "; " << row.name << "\n"
         << "[Scale Begin]\nFormat = \"AnaMark-TUN\"\nFormatVersion = 200\n\n"
         << "[Info]\nName = \"" << row.name << "\"\nDescription = \"" << row.description << "\"\n\n"
         << "[Exact Tuning]\nBaseFreq = 8.1757989156437\n";
    for (int n = 0; n <= 12; ++n)
        text << "Note " << n << " = " << juce::String (n < 12 ? row.cents[(size_t) n] : 1200.0, 3) << "\n";
    text << "\n[Scale End]\n";
    return text;
}

juce::AudioBuffer<float> synthesiseSample (const SampleRow& row)
{
    constexpr double rate = 44100.0;
    std::map<juce::String, double> v;
    for (const auto& [key, value] : row.synthesis)
        v[key] = value.getDoubleValue();
    const auto get = [&v] (const char* key, double fallback) {
        const auto found = v.find (key);
        return found != v.end() ? found->second : fallback;
    };

    const int length = (int) (row.lengthMs * rate / 1000.0);
    juce::AudioBuffer<float> audio (1, length);
    juce::Random random (juce::String (row.uid).hashCode64()); // the same sample on every install

    const double tone = get ("tone", 0.0), toneEnd = get ("toneEnd", tone), sweep = std::max (1.0e-3, get ("toneSweep", 0.0));
    const double toneLevel = get ("toneLevel", 0.0), noiseLevel = get ("noiseLevel", 0.0), metalLevel = get ("metalLevel", 0.0);
    const double metal = get ("metal", 0.0), decay = std::max (1.0e-3, get ("decay", 0.3));
    const int bursts = std::max (1, (int) get ("bursts", 1));
    const double burstGap = get ("burstGap", 0.01);
    // One-pole filters for the noise band.
    const double hp = std::exp (-juce::MathConstants<double>::twoPi * get ("noiseHp", 20.0) / rate);
    const double lp = std::exp (-juce::MathConstants<double>::twoPi * get ("noiseLp", 18000.0) / rate);
    static const double metalRatios[6] = { 1.0, 1.342, 1.2312, 1.6532, 1.9523, 2.1523 };

    double phase = 0.0, lowState = 0.0, highState = 0.0, lastLow = 0.0;
    double metalPhase[6] = {};
    for (int n = 0; n < length; ++n)
    {
        const double t = n / rate;
        const double f = toneEnd + (tone - toneEnd) * std::exp (-t / sweep * 4.6);
        phase += juce::MathConstants<double>::twoPi * f / rate;

        const double white = random.nextDouble() * 2.0 - 1.0;
        lowState = (1.0 - lp) * white + lp * lowState;
        highState = hp * (highState + lowState - lastLow);
        lastLow = lowState;

        double cluster = 0.0;
        for (int k = 0; k < 6; ++k)
        {
            metalPhase[k] += metal * metalRatios[k] / rate;
            cluster += metalPhase[k] - std::floor (metalPhase[k]) < 0.5 ? 1.0 : -1.0;
        }

        // Exponential decay to -60 dB; each burst restarts the attack.
        double envelope = std::exp (-6.9 * t / decay);
        if (bursts > 1 && t < bursts * burstGap)
            envelope = std::exp (-6.9 * std::fmod (t, burstGap) / (burstGap * 2.0));
        const double attack = std::min (1.0, t / 0.0005);
        const double x = toneLevel * std::sin (phase) + noiseLevel * highState * 3.0 + metalLevel * cluster / 6.0;
        audio.setSample (0, n, (float) (x * envelope * attack));
    }

    const auto peak = audio.getMagnitude (0, length);
    if (peak > 0.0f)
        audio.applyGain (0.7f / peak);
    audio.applyGainRamp (0, std::max (0, length - 64), 64, 1.0f, 0.0f); // a clean end
    return audio;
}

InstallFolders InstallFolders::forCurrentUser()
{
    InstallFolders folders;
    const auto libraryOmbrelith = PresetLocations::getUserLocations (PluginType::Ombrelith);
    const auto libraryVodiv = PresetLocations::getUserLocations (PluginType::Vodiv);
    if (! libraryOmbrelith.empty())
    {
        folders.libraryKits = libraryOmbrelith.front().getChildFile ("Factory Kits");
        folders.libraryPads = libraryOmbrelith.front().getChildFile ("Factory Pads");
    }
    if (! libraryVodiv.empty())
        folders.libraryRacks = libraryVodiv.front().getChildFile ("Factory");

    // The engine's own folders: its patch list's user root and its user files.
    const juce::File documents (platform::StandardFolders::userDocuments());
    folders.enginePresets = documents.getChildFile ("Ombrelith/Presets/Factory Kits");
    folders.enginePads = documents.getChildFile ("Ombrelith/Pads/Factory Pads");
    folders.engineSettings = documents.getChildFile ("Morvantix/Ombrelith/Settings");
    folders.engineSamples = documents.getChildFile ("Morvantix/Ombrelith/WaveData");
    folders.engineTunings = documents.getChildFile ("Morvantix/Ombrelith/Tunings");
    return folders;
}

juce::String kitFileName (const KitRow& kit) { return kit.name + ".Ombrelith"; }
juce::String rackFileName (const RackRow& rack) { return rack.name + ".vodiv"; }

InstallReport installFactoryContent (const Tables& tables, const InstallFolders& folders)
{
    InstallReport report;
    report.errors.addArray (tables.errors);
    writeSamples (tables, folders.engineSamples, report);
    writeTunings (tables, folders.engineTunings, report);
    writeKitsAndPads (tables, folders, report);
    writeRacks (tables, folders, report);
    if (folders.engineResources != juce::File())
        writePatterns (tables, folders.engineResources.getChildFile ("FactorySounds"), report);
    return report;
}

std::string describeDrumParameters()
{
    auto synth = makeSynth();
    std::ostringstream out;
    if (synth == nullptr)
        return "no engine\n";
    auto* a = synth->Adaptor (0);
    for (int i = 0; i < a->GetParameterCount(); ++i)
    {
        auto text = [&] (float v) {
            VDSP::SParameterInfo info;
            info.m_valueSupplied = 1;
            info.m_index = i;
            info.m_value01 = v;
            a->GetParameterInformation (info, VDSP::VDSPPortConvert::kExact);
            return std::string (info.m_text);
        };
        VDSP::SParameterInfo info;
        info.m_index = i;
        a->GetParameterInformation (info, VDSP::VDSPPortConvert::kExact);
        out << info.m_name << " | " << text (0.0f) << " .. " << text (0.5f) << " .. " << text (1.0f) << "\n";
    }
    return out.str();
}
} // namespace kavi::factory
