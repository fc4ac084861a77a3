// The whole instance as a host drives it: the default chain with the drum
// engine (the default kit), the four start-up effect racks and the volume
// stage, rendering four patterns at 48 kHz on the calling thread.
//
//   taskset -c 3 build/bench/kavi_whole_plugin_bench [--seconds S] [--runs N]
//                [--blocks 64,512] [--case NAME] [--render-out DIR]
//
// The factory content is installed into a fresh temporary HOME first, so the
// figures do not depend on what the user has installed. For every case and
// block size it prints the median of N runs as a real-time factor (seconds of
// audio per second of processor time on one core) and as time per
// voice-sample, beside the per-voice arithmetic limit of the drum voice graph
// at four lanes (SSE) and at eight lanes with fused multiply-add (AVX2/FMA).
//
// Cases: "silence" (no notes), "one-pad" (pad 1 hit every sixteenth),
// "demo" (the render host's one-bar demo groove, looped) and "dense" (all
// sixteen pads every sixteenth). Voice-samples count the pads a case plays
// (0, 1, 16, 16) times the samples.
//
// --render-out DIR writes DIR/demo.f32 and DIR/dense.f32 instead (each from
// a fresh instance, block 512, 8 s, interleaved stereo floats) for comparing
// renders before and after a change.

#include "kavi_ostrel_plugin_core/processor/CoreDependencyManager.h"
#include "kavi_ostrel_plugin_core/processor/OstrelPluginProcessor.h"
#include "tools/factory_content/FactoryContent.h"
#include "tools/render_host/RenderHost.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double tempo = 120.0;
constexpr int samplesPerSixteenth = 6000; // 120 bpm at 48 kHz
constexpr int loopLength = 16 * samplesPerSixteenth;
/** Operations of the drum voice graph per voice and sample, counted over its
    nodes (oscillator, mixer, filter, envelopes, amplifier, modulation). */
constexpr double flopsPerVoiceSample = 490.0;


/** One bar of events (sample positions within the loop). */
struct Pattern
{
    const char* name;
    int voices;
    std::vector<std::pair<int, juce::MidiMessage>> events;
};

void addHit (Pattern& p, int at, int note, int velocity)
{
    p.events.emplace_back (at, juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity));
    p.events.emplace_back (at + samplesPerSixteenth / 2, juce::MidiMessage::noteOff (1, note));
}

std::vector<Pattern> makePatterns()
{
    std::vector<Pattern> patterns;
    patterns.push_back ({ "silence", 0, {} });

    Pattern one { "one-pad", 1, {} };
    for (int step = 0; step < 16; ++step)
        addHit (one, step * samplesPerSixteenth, 36, 100);
    patterns.push_back (std::move (one));

    Pattern demo { "demo", 16, {} };
    const auto sequence = kavi::render::makeDemoPattern (1, tempo);
    for (int i = 0; i < sequence.getNumEvents(); ++i)
    {
        const auto& m = sequence.getEventPointer (i)->message;
        demo.events.emplace_back ((int) std::llround (m.getTimeStamp() * sampleRate) % loopLength, m);
    }
    patterns.push_back (std::move (demo));

    Pattern dense { "dense", 16, {} };
    for (int step = 0; step < 16; ++step)
        for (int note = 36; note < 52; ++note)
            addHit (dense, step * samplesPerSixteenth, note, 100);
    patterns.push_back (std::move (dense));

    for (auto& p : patterns)
        std::stable_sort (p.events.begin(), p.events.end(), [] (auto& a, auto& b) { return a.first < b.first; });
    return patterns;
}

/** Installs the factory content into a temporary HOME (removed at exit). */
class ContentHome
{
public:
    ContentHome()
    {
        char pattern[] = "/tmp/kavi-bench-home-XXXXXX";
        const char* made = ::mkdtemp (pattern);
        folder = juce::File (juce::String (made != nullptr ? made : "/tmp/kavi-bench-home"));
        folder.createDirectory();
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_DATA_HOME", folder.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
        ::setenv ("KAVI_SYSTEM_DATA_DIR", folder.getChildFile ("system").getFullPathName().toRawUTF8(), 1);
        using namespace kavi::factory;
        auto folders = InstallFolders::forCurrentUser();
        installFactoryContent (readTables (getDefaultTablesFolder()), folders);
    }

    ~ContentHome()
    {
        if (folder.getFullPathName().startsWith ("/tmp/kavi-bench-home"))
            folder.deleteRecursively();
    }

private:
    juce::File folder;
};

bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return true;
}

std::unique_ptr<OstrelPluginProcessor> startInstance()
{
    auto processor = std::make_unique<OstrelPluginProcessor>();
    auto& core = processor->getCoreDependencies();
    const bool started = pumpUntil (
        [&] {
            return core.pluginChain.getBuildState() == kavi::PluginChain::connected && ! core.pluginChain.isUpdatePending()
                   && ! core.soundLibrary.isLoading() && core.stateSynchroniser.getStartupSynchroniser() == nullptr;
        },
        30000);
    if (! started)
        std::fprintf (stderr, "note: the instance did not finish its start-up in 30 s\n");
    return processor;
}

/** Renders `samples` of the pattern from `position` on; returns the
    processor time in seconds. */
double render (OstrelPluginProcessor& processor, kavi::render::PlayingTransport& head, const Pattern& pattern, int blockSize,
               juce::int64& position, juce::int64 samples, std::vector<float>* keep = nullptr)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    double seconds = 0.0;
    for (juce::int64 done = 0; done < samples;)
    {
        const int n = (int) std::min<juce::int64> (blockSize, samples - done);
        midi.clear();
        const int from = (int) (position % loopLength);
        for (auto& [at, message] : pattern.events)
        {
            const int offset = at - from >= 0 ? at - from : at - from + loopLength;
            if (offset < n)
                midi.addEvent (message, offset);
        }
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, n);
        block.clear();
        head.setPosition (position);
        const auto t0 = std::chrono::steady_clock::now();
        processor.processBlock (block, midi);
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
        if (keep != nullptr)
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < 2; ++c)
                    keep->push_back (block.getSample (c, i));
        position += n;
        done += n;
    }
    return seconds;
}

void prepare (OstrelPluginProcessor& processor, kavi::render::PlayingTransport& head, int blockSize)
{
    processor.setPlayHead (&head);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    processor.setNonRealtime (false);
}

double cpuMegahertz()
{
    std::ifstream info ("/proc/cpuinfo");
    std::string line;
    while (std::getline (info, line))
        if (line.rfind ("cpu MHz", 0) == 0)
            if (auto colon = line.find (':'); colon != std::string::npos)
                return std::atof (line.c_str() + colon + 1);
    return 0.0;
}

int renderFiles (const juce::File& folder, const std::vector<Pattern>& patterns)
{
    folder.createDirectory();
    for (const char* name : { "demo", "dense" })
    {
        const auto& pattern = *std::find_if (patterns.begin(), patterns.end(), [&] (auto& p) { return juce::String (p.name) == name; });
        auto processor = startInstance();
        kavi::render::PlayingTransport head (sampleRate, tempo);
        prepare (*processor, head, 512);
        std::vector<float> samples;
        juce::int64 position = 0;
        render (*processor, head, pattern, 512, position, (juce::int64) (8 * sampleRate), &samples);
        processor->releaseResources();
        processor.reset();
        const auto file = folder.getChildFile (juce::String (name) + ".f32");
        file.replaceWithData (samples.data(), samples.size() * sizeof (float));
        std::printf ("wrote %s\n", file.getFullPathName().toRawUTF8());
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    double seconds = 10.0;
    int runs = 3;
    std::vector<int> blocks { 64, 512 };
    juce::String onlyCase;
    juce::File renderOut;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const juce::String value = i + 1 < argc ? juce::String (argv[i + 1]) : juce::String();
        if (arg == "--seconds" && value.isNotEmpty()) { seconds = juce::jlimit (0.1, 3600.0, value.getDoubleValue()); ++i; }
        else if (arg == "--runs" && value.isNotEmpty()) { runs = juce::jlimit (1, 99, value.getIntValue()); ++i; }
        else if (arg == "--case" && value.isNotEmpty()) { onlyCase = value; ++i; }
        else if (arg == "--render-out" && value.isNotEmpty()) { renderOut = juce::File::getCurrentWorkingDirectory().getChildFile (value); ++i; }
        else if (arg == "--blocks" && value.isNotEmpty())
        {
            blocks.clear();
            for (auto& b : juce::StringArray::fromTokens (value, ",", {}))
                blocks.push_back (juce::jlimit (1, 8192, b.getIntValue()));
            ++i;
        }
        else
        {
            std::fprintf (stderr, "usage: %s [--seconds S] [--runs N] [--blocks 64,512] [--case NAME] [--render-out DIR]\n", argv[0]);
            return 2;
        }
    }

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        ContentHome home;
        const auto patterns = makePatterns();
        if (renderOut != juce::File())
            result = renderFiles (renderOut, patterns);
        else
        {
            auto processor = startInstance();
            const double ghz = cpuMegahertz() / 1000.0;
            const double sseLimitNs = ghz > 0.0 ? flopsPerVoiceSample / (4.0 * ghz) : 0.0;
            const double fmaLimitNs = ghz > 0.0 ? flopsPerVoiceSample / (16.0 * ghz) : 0.0;
            std::printf ("48 kHz, %.1f s per run, median of %d runs, one thread; clock %.2f GHz\n", seconds, runs, ghz);
            std::printf ("arithmetic limit per voice-sample (%.0f flops): %.1f ns at 4 lanes (SSE), %.1f ns at 8 lanes with FMA (AVX2)\n",
                         flopsPerVoiceSample, sseLimitNs, fmaLimitNs);
            std::printf ("%-8s %6s %12s %16s %14s\n", "case", "block", "real time", "ns/voice-sample", "x SSE limit");
            for (const auto& pattern : patterns)
            {
                if (onlyCase.isNotEmpty() && onlyCase != pattern.name)
                    continue;
                for (int blockSize : blocks)
                {
                    kavi::render::PlayingTransport head (sampleRate, tempo);
                    prepare (*processor, head, blockSize);
                    juce::int64 position = 0;
                    // Tails of the case before die away, then one bar settles in.
                    render (*processor, head, patterns.front(), blockSize, position, (juce::int64) (4 * sampleRate));
                    position = 0;
                    render (*processor, head, pattern, blockSize, position, loopLength);
                    std::vector<double> times;
                    const auto samples = (juce::int64) (seconds * sampleRate);
                    for (int r = 0; r < runs; ++r)
                        times.push_back (render (*processor, head, pattern, blockSize, position, samples));
                    std::sort (times.begin(), times.end());
                    const double median = times[times.size() / 2];
                    const double factor = median > 0.0 ? seconds / median : 0.0;
                    if (pattern.voices > 0)
                    {
                        const double ns = median * 1e9 / ((double) samples * pattern.voices);
                        std::printf ("%-8s %6d %11.1fx %16.1f %13.1fx\n", pattern.name, blockSize, factor, ns,
                                     sseLimitNs > 0.0 ? ns / sseLimitNs : 0.0);
                    }
                    else
                        std::printf ("%-8s %6d %11.1fx %16s %14s\n", pattern.name, blockSize, factor, "-", "-");
                    std::fflush (stdout);
                    processor->releaseResources();
                }
            }
            // The instance goes before JUCE shuts down.
            processor.reset();
        }
        pumpUntil ([] { return false; }, 50);
    }
    return result;
}
