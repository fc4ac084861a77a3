#include "tools/render_host/RenderHost.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace kavi::render
{
namespace
{
/** Points the plug-in's drum engine at a kit preset file: the engine entry of
    the instance's chain (in the plug-in's own state, inside the VST3 state)
    gets the kit's path and uid, as when the kit is chosen in the plug-in. */
juce::String loadKit (juce::AudioPluginInstance& instance, const juce::File& kitFile)
{
    const auto kitXml = juce::XmlDocument::parse (kitFile);
    if (kitXml == nullptr || kitXml->getStringAttribute ("uuid").isEmpty())
        return "cannot read kit file: " + kitFile.getFullPathName();

    juce::MemoryBlock state, component;
    instance.getStateInformation (state);
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
    auto* element = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
    if (element == nullptr || ! component.fromBase64Encoding (element->getAllSubText().trim()))
        return "the plug-in's state holds no component state";

    auto tree = juce::ValueTree::readFromData (component.getData(), component.getSize());
    auto chain = tree.getChildWithName ("PluginGraph");
    auto engine = chain.getChildWithName ("Ombrelith");
    if (! engine.isValid())
        return "the plug-in has no drum engine to load a kit into";
    // The engine's state data, as the sound library gives it for a kit: the
    // kit file's path, NUL-terminated, in the framework's Base64 form. (A bare
    // path does not decode, and the engine kept whatever kit it had.)
    const auto path = kitFile.getFullPathName();
    juce::MemoryBlock pathBytes (path.toRawUTF8(), path.getNumBytesAsUTF8());
    const char terminator = 0;
    pathBytes.append (&terminator, 1);
    engine.setProperty ("stateData", pathBytes.toBase64Encoding(), nullptr);
    engine.setProperty ("presetUid", kitXml->getStringAttribute ("uuid"), nullptr);

    juce::MemoryOutputStream changed;
    tree.writeToStream (changed);
    element->deleteAllTextElements();
    element->addTextElement (changed.getMemoryBlock().toBase64Encoding());
    juce::MemoryBlock newState;
    juce::AudioProcessor::copyXmlToBinary (*xml, newState);
    instance.setStateInformation (newState.getData(), static_cast<int> (newState.getSize()));
    return {};
}


juce::String fail (const juce::String& text)
{
    return text.isEmpty() ? juce::String ("unknown error") : text;
}

bool parseNumber (const juce::String& text, double& value)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.+-eE"))
        return false;
    value = trimmed.getDoubleValue();
    return std::isfinite (value);
}

juce::String formatDecibels (float gain)
{
    if (gain <= 0.0f)
        return "-inf dBFS";
    return juce::String (20.0 * std::log10 (static_cast<double> (gain)), 2) + " dBFS";
}
} // namespace

juce::Optional<juce::AudioPlayHead::PositionInfo> PlayingTransport::getPosition() const
{
    PositionInfo info;
    const double seconds = static_cast<double> (timeInSamples) / sampleRate;
    const double quarters = seconds * tempo / 60.0;
    info.setBpm (tempo);
    info.setTimeSignature (TimeSignature { 4, 4 });
    info.setTimeInSamples (timeInSamples);
    info.setTimeInSeconds (seconds);
    info.setPpqPosition (quarters);
    info.setPpqPositionOfLastBarStart (std::floor (quarters / 4.0) * 4.0);
    info.setIsPlaying (true);
    info.setIsRecording (false);
    info.setIsLooping (false);
    return info;
}

juce::MidiMessageSequence makeDemoPattern (int bars, double tempo)
{
    juce::MidiMessageSequence sequence;
    const double sixteenth = 60.0 / tempo / 4.0;
    const double gate = sixteenth / 2.0;

    auto addHit = [&] (double time, int note, int velocity)
    {
        sequence.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (velocity)), time);
        sequence.addEvent (juce::MidiMessage::noteOff (1, note), time + gate);
    };

    for (int bar = 0; bar < bars; ++bar)
    {
        const double barStart = bar * 16 * sixteenth;
        for (int step = 0; step < 16; ++step)
        {
            const double time = barStart + step * sixteenth;
            // Every pad once per bar, accented on the beats.
            addHit (time, 36 + step, step % 4 == 0 ? 118 : (step % 2 == 0 ? 92 : 70));
            // The backbone of the groove: kick on 1 and 3, snare on 2 and 4, hats on the eighths.
            if (step == 8)
                addHit (time, 36, 110);
            if (step == 4 || step == 12)
                addHit (time, 38, 112);
            if (step % 2 == 0 && step != 6)
                addHit (time, 42, 64);
        }
    }

    sequence.sort();
    sequence.updateMatchedPairs();
    return sequence;
}

std::optional<juce::MidiMessageSequence> readMidiFile (const juce::File& file, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "MIDI file not found: " + file.getFullPathName();
        return std::nullopt;
    }

    juce::FileInputStream stream (file);
    juce::MidiFile midiFile;
    if (! stream.openedOk() || ! midiFile.readFrom (stream))
    {
        error = "cannot read MIDI file: " + file.getFullPathName();
        return std::nullopt;
    }

    midiFile.convertTimestampTicksToSeconds();
    juce::MidiMessageSequence merged;
    for (int track = 0; track < midiFile.getNumTracks(); ++track)
        merged.addSequence (*midiFile.getTrack (track), 0.0);
    merged.sort();
    merged.updateMatchedPairs();
    return merged;
}

juce::String usage()
{
    return "usage: kavi_render_host --plugin BUNDLE.vst3 [--midi FILE.mid | --demo] [--out FILE.wav]\n"
           "                        [--state-in FILE] [--state-out FILE] [--component-state-out FILE] [--kit FILE]\n"
           "                        [--rate HZ] [--block N]\n"
           "                        [--variable-blocks] [--bars N] [--tempo BPM] [--tail SECONDS]\n"
           "                        [--seconds SECONDS] [--settle-ms MS]\n";
}

std::optional<RenderOptions> parseArguments (const juce::StringArray& args, juce::String& error)
{
    RenderOptions options;
    bool demo = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        auto next = [&] (juce::String& value) -> bool
        {
            if (i + 1 >= args.size())
            {
                error = "missing value after " + arg;
                return false;
            }
            value = args[++i];
            return true;
        };
        auto nextNumber = [&] (double& value, double minimum, double maximum) -> bool
        {
            juce::String text;
            if (! next (text))
                return false;
            if (! parseNumber (text, value) || value < minimum || value > maximum)
            {
                error = "bad value for " + arg + ": " + text;
                return false;
            }
            return true;
        };

        juce::String text;
        double number = 0.0;
        if (arg == "--plugin") { if (! next (text)) return std::nullopt; options.pluginBundle = juce::File::getCurrentWorkingDirectory().getChildFile (text); }
        else if (arg == "--midi") { if (! next (text)) return std::nullopt; options.midiFile = juce::File::getCurrentWorkingDirectory().getChildFile (text); }
        else if (arg == "--demo") { demo = true; }
        else if (arg == "--out") { if (! next (text)) return std::nullopt; options.outputWav = juce::File::getCurrentWorkingDirectory().getChildFile (text); }
        else if (arg == "--state-in") { if (! next (text)) return std::nullopt; options.stateIn = juce::File::getCurrentWorkingDirectory().getChildFile (text); }
        else if (arg == "--state-out") { if (! next (text)) return std::nullopt; options.stateOut = juce::File::getCurrentWorkingDirectory().getChildFile (text); }
        else if (arg == "--kit") { if (! next (text)) return std::nullopt; options.kit = juce::File::getCurrentWorkingDirectory().getChildFile (text); }
        else if (arg == "--component-state-out") { if (! next (text)) return std::nullopt; options.componentStateOut = juce::File::getCurrentWorkingDirectory().getChildFile (text); }
        else if (arg == "--rate") { if (! nextNumber (number, 8000.0, 768000.0)) return std::nullopt; options.sampleRate = number; }
        else if (arg == "--block") { if (! nextNumber (number, 1.0, 65536.0)) return std::nullopt; options.blockSize = static_cast<int> (number); }
        else if (arg == "--variable-blocks") { options.variableBlocks = true; }
        else if (arg == "--bars") { if (! nextNumber (number, 1.0, 10000.0)) return std::nullopt; options.demoBars = static_cast<int> (number); }
        else if (arg == "--tempo") { if (! nextNumber (number, 1.0, 999.0)) return std::nullopt; options.tempo = number; }
        else if (arg == "--tail") { if (! nextNumber (number, 0.0, 3600.0)) return std::nullopt; options.tailSeconds = number; }
        else if (arg == "--seconds") { if (! nextNumber (number, 0.0, 36000.0)) return std::nullopt; options.seconds = number; }
        else if (arg == "--settle-ms") { if (! nextNumber (number, 0.0, 600000.0)) return std::nullopt; options.settleMilliseconds = static_cast<int> (number); }
        else
        {
            error = "unknown argument: " + arg;
            return std::nullopt;
        }
    }

    if (options.pluginBundle == juce::File())
    {
        error = "no plug-in bundle given (--plugin)";
        return std::nullopt;
    }
    if (demo && options.midiFile != juce::File())
    {
        error = "--midi and --demo exclude each other";
        return std::nullopt;
    }
    return options;
}

juce::String runRender (const RenderOptions& options, RenderResult& result)
{
    if (! options.pluginBundle.exists())
        return "plug-in bundle not found: " + options.pluginBundle.getFullPathName();

    // Everything the plug-in is given comes from files read before it loads,
    // so that a bad input never leaves a half-done render behind.
    juce::MidiMessageSequence sequence;
    if (options.midiFile != juce::File())
    {
        juce::String error;
        auto read = readMidiFile (options.midiFile, error);
        if (! read)
            return error;
        sequence = std::move (*read);
    }
    else
    {
        sequence = makeDemoPattern (options.demoBars, options.tempo);
    }

    juce::MemoryBlock savedState;
    if (options.stateIn != juce::File())
    {
        if (! options.stateIn.existsAsFile() || ! options.stateIn.loadFileAsData (savedState))
            return "cannot read state file: " + options.stateIn.getFullPathName();
        if (savedState.getSize() == 0)
            return "state file is empty: " + options.stateIn.getFullPathName();
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, options.pluginBundle.getFullPathName());
    if (types.isEmpty())
        return "no VST3 plug-in could be loaded from " + options.pluginBundle.getFullPathName();

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], options.sampleRate, options.blockSize, error);
    if (instance == nullptr)
        return "the plug-in failed to load: " + fail (error);

    // One stereo output, no input: the layout an instrument track gives.
    auto layout = instance->getBusesLayout();
    for (auto& set : layout.inputBuses)
        set = juce::AudioChannelSet::disabled();
    if (! layout.outputBuses.isEmpty())
        layout.outputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    if (! instance->setBusesLayout (layout))
        return "the plug-in refused a stereo output layout";

    PlayingTransport playHead (options.sampleRate, options.tempo);
    instance->setPlayHead (&playHead);
    instance->setNonRealtime (true);
    instance->setRateAndBufferSizeDetails (options.sampleRate, options.blockSize);
    instance->prepareToPlay (options.sampleRate, options.blockSize);

    if (savedState.getSize() > 0)
        instance->setStateInformation (savedState.getData(), static_cast<int> (savedState.getSize()));

    if (options.kit != juce::File())
        if (auto problem = loadKit (*instance, options.kit); problem.isNotEmpty())
            return problem;

    if (options.settleMilliseconds > 0)
        juce::Thread::sleep (options.settleMilliseconds);

    const int numChannels = juce::jmax (1, instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    const int outputChannels = juce::jmax (1, instance->getTotalNumOutputChannels());

    double lengthSeconds = options.tailSeconds;
    if (options.seconds)
        lengthSeconds = *options.seconds;
    else if (sequence.getNumEvents() > 0)
        lengthSeconds += sequence.getEndTime();
    const auto totalSamples = static_cast<juce::int64> (std::llround (lengthSeconds * options.sampleRate));

    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::File partialOutput;
    if (options.outputWav != juce::File())
    {
        partialOutput = options.outputWav.getSiblingFile (options.outputWav.getFileName() + ".part");
        partialOutput.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (partialOutput);
        if (! stream->openedOk())
            return "cannot write " + options.outputWav.getFullPathName();
        juce::WavAudioFormat wav;
        writer.reset (wav.createWriterFor (stream.get(), options.sampleRate, static_cast<unsigned int> (outputChannels), 24, {}, 0));
        if (writer == nullptr)
            return "cannot create a WAV writer for " + options.outputWav.getFullPathName();
        stream.release(); // the writer owns it now
    }

    juce::AudioBuffer<float> buffer (numChannels, options.blockSize);
    juce::MidiBuffer midi;
    std::vector<double> sumOfSquares (static_cast<size_t> (outputChannels), 0.0);
    result.channels.assign (static_cast<size_t> (outputChannels), {});
    juce::Random random (20261216);

    int nextEvent = 0;
    juce::int64 position = 0;
    const auto started = juce::Time::getMillisecondCounterHiRes();

    while (position < totalSamples)
    {
        int length = options.variableBlocks ? 1 + random.nextInt (options.blockSize) : options.blockSize;
        length = static_cast<int> (juce::jmin<juce::int64> (length, totalSamples - position));

        midi.clear();
        while (nextEvent < sequence.getNumEvents())
        {
            const auto& message = sequence.getEventPointer (nextEvent)->message;
            const auto when = static_cast<juce::int64> (std::llround (message.getTimeStamp() * options.sampleRate));
            if (when >= position + length)
                break;
            midi.addEvent (message, static_cast<int> (juce::jmax<juce::int64> (0, when - position)));
            ++nextEvent;
        }

        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), numChannels, length);
        block.clear();
        playHead.setPosition (position);
        instance->processBlock (block, midi);

        for (int channel = 0; channel < outputChannels; ++channel)
            accumulate (result.channels[static_cast<size_t> (channel)], sumOfSquares[static_cast<size_t> (channel)],
                        block.getReadPointer (channel), length);

        if (writer != nullptr && ! writer->writeFromAudioSampleBuffer (block, 0, length))
            return "writing " + options.outputWav.getFullPathName() + " failed";

        position += length;
        ++result.blocksProcessed;
    }

    const double elapsedSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    result.samplesRendered = position;
    result.realTimeFactor = elapsedSeconds > 0.0 ? (static_cast<double> (position) / options.sampleRate) / elapsedSeconds : 0.0;
    for (size_t channel = 0; channel < result.channels.size(); ++channel)
        result.channels[channel].rms = position > 0 ? static_cast<float> (std::sqrt (sumOfSquares[channel] / static_cast<double> (position))) : 0.0f;

    instance->releaseResources();

    if (writer != nullptr)
    {
        writer.reset(); // flushes and closes the file
        options.outputWav.deleteFile();
        if (! partialOutput.moveFileTo (options.outputWav))
            return "cannot move the rendered file to " + options.outputWav.getFullPathName();
    }

    if (options.stateOut != juce::File())
    {
        juce::MemoryBlock state;
        instance->getStateInformation (state);
        if (! options.stateOut.replaceWithData (state.getData(), state.getSize()))
            return "cannot write state file: " + options.stateOut.getFullPathName();
    }

    if (options.componentStateOut != juce::File())
    {
        // The VST3 state is an XML document whose "IComponent" element holds
        // the plug-in's own state as encoded text.
        juce::MemoryBlock state, component;
        instance->getStateInformation (state);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
        const auto* element = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
        if (element == nullptr || ! component.fromBase64Encoding (element->getAllSubText().trim()))
            return "the plug-in's state holds no component state";
        if (! options.componentStateOut.replaceWithData (component.getData(), component.getSize()))
            return "cannot write state file: " + options.componentStateOut.getFullPathName();
    }

    instance.reset();
    return describeNonFinite (result);
}

void accumulate (ChannelStats& stats, double& sumOfSquares, const float* samples, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float value = samples[i];
        if (! std::isfinite (value))
        {
            ++stats.nonFinite;
            continue;
        }
        stats.peak = juce::jmax (stats.peak, std::abs (value));
        sumOfSquares += static_cast<double> (value) * value;
    }
}

juce::String describeNonFinite (const RenderResult& result)
{
    juce::int64 total = 0;
    juce::StringArray perChannel;
    for (size_t channel = 0; channel < result.channels.size(); ++channel)
    {
        total += result.channels[channel].nonFinite;
        perChannel.add ("channel " + juce::String (static_cast<int> (channel)) + ": "
                        + juce::String (result.channels[channel].nonFinite));
    }
    if (total == 0)
        return {};
    return "the plug-in's output holds " + juce::String (total) + " non-finite samples (NaN or infinity; "
           + perChannel.joinIntoString (", ") + ")";
}

juce::String describeResult (const RenderOptions& options, const RenderResult& result)
{
    juce::String text;
    text << "rendered " << juce::String (static_cast<double> (result.samplesRendered) / options.sampleRate, 3) << " s at "
         << juce::String (options.sampleRate, 0) << " Hz in " << result.blocksProcessed << " blocks of "
         << (options.variableBlocks ? "1 to " : "") << options.blockSize << " samples; real-time factor "
         << juce::String (result.realTimeFactor, 1) << "x\n";
    for (size_t channel = 0; channel < result.channels.size(); ++channel)
    {
        const auto& stats = result.channels[channel];
        text << "channel " << static_cast<int> (channel) << ": peak " << juce::String (stats.peak, 6) << " (" << formatDecibels (stats.peak)
             << "), rms " << juce::String (stats.rms, 6) << " (" << formatDecibels (stats.rms) << ")";
        if (stats.nonFinite > 0)
            text << ", " << juce::String (stats.nonFinite) << " non-finite samples";
        text << "\n";
    }
    return text;
}
} // namespace kavi::render
