// Every pad of every factory kit, played through the whole plug-in with the
// content installed in the test HOME: each sounds, none clips, and the
// categories sound like what they say.

#include "tools/factory_content/tests/ContentFixture.h"

#include <cmath>
#include <map>

using namespace kavi;
using namespace kavi::factory;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct PadSound
{
    juce::String name, category;
    float peak = 0.0f;
    double centroidHz = 0.0;
    double lengthSeconds = 0.0; ///< time until 95 % of the hit's energy has passed
    double tailRatio = 0.0;     ///< RMS of the last 100 ms over the peak
};

/** Spectral centroid of the first `count` samples (a Hann-windowed DFT). */
double spectralCentroid (const std::vector<float>& mono, size_t count)
{
    count = std::min (count, mono.size());
    const size_t bins = count / 2;
    double weighted = 0.0, total = 0.0;
    for (size_t k = 1; k < bins; ++k)
    {
        double re = 0.0, im = 0.0;
        const double w = juce::MathConstants<double>::twoPi * (double) k / (double) count;
        for (size_t n = 0; n < count; ++n)
        {
            const double window = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) n / (double) count);
            const double x = mono[n] * window;
            re += x * std::cos (w * (double) n);
            im -= x * std::sin (w * (double) n);
        }
        const double magnitude = std::sqrt (re * re + im * im);
        weighted += magnitude * (double) k * sampleRate / (double) count;
        total += magnitude;
    }
    return total > 0.0 ? weighted / total : 0.0;
}

PadSound measure (const juce::AudioBuffer<float>& audio)
{
    PadSound sound;
    std::vector<float> mono ((size_t) audio.getNumSamples());
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const float l = audio.getSample (0, i), r = audio.getSample (1, i);
        sound.peak = std::max ({ sound.peak, std::abs (l), std::abs (r) });
        mono[(size_t) i] = 0.5f * (l + r);
    }

    // The hit starts at its first sample above -60 dB of its peak.
    size_t onset = 0;
    while (onset < mono.size() && std::abs (mono[onset]) < sound.peak * 0.001f)
        ++onset;
    std::vector<float> hit (mono.begin() + (long) std::min (onset, mono.size()), mono.end());

    double energy = 0.0;
    for (float x : hit)
        energy += (double) x * x;
    double running = 0.0;
    for (size_t i = 0; i < hit.size(); ++i)
    {
        running += (double) hit[i] * hit[i];
        if (running >= 0.95 * energy)
        {
            sound.lengthSeconds = (double) i / sampleRate;
            break;
        }
    }
    sound.centroidHz = spectralCentroid (hit, 2048);
    const int tail = (int) (0.1 * sampleRate);
    sound.tailRatio = sound.peak > 0.0f ? audio.getRMSLevel (0, audio.getNumSamples() - tail, tail) / sound.peak : 0.0;
    return sound;
}

/** Plays one pad: a hit held for 100 ms, then the rest of `seconds` of its sound. */
juce::AudioBuffer<float> playPad (OstrelPluginProcessor& processor, int pad, int velocity, double seconds = 2.5)
{
    const int total = (int) (seconds * sampleRate), noteOff = (int) (0.1 * sampleRate);
    juce::AudioBuffer<float> result (2, total);
    result.clear();
    for (int start = 0; start < total; start += blockSize)
    {
        const int n = std::min (blockSize, total - start);
        juce::AudioBuffer<float> buffer (2, n);
        buffer.clear();
        juce::MidiBuffer midi;
        if (start == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36 + pad, (juce::uint8) velocity), 0);
        if (noteOff >= start && noteOff < start + n)
            midi.addEvent (juce::MidiMessage::noteOff (1, 36 + pad), noteOff - start);
        processor.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            result.copyFrom (c, start, buffer, c, 0, n);
    }
    return result;
}

/** Runs silence until the previous hit and the racks' tails have died away. */
void letRing (OstrelPluginProcessor& processor, double seconds)
{
    for (int done = 0; done < (int) (seconds * sampleRate); done += blockSize)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }
}

Preset presetWithUid (OstrelPluginProcessor& processor, const juce::String& uid)
{
    return processor.getCoreDependencies().soundLibrary.getPresetWithUid (uid);
}

/** A processor with the content installed, prepared for the renders. */
struct KitPlayer
{
    KitPlayer()
    {
        if (! fixture::installOnce().ok() || ! fixture::waitUntilStarted (processor))
            return;
        processor.prepareToPlay (sampleRate, blockSize);
        started = true;
    }

    /** Loads a factory kit through the sound library, as the browser does. */
    ::testing::AssertionResult load (const KitRow& kit)
    {
        auto& core = processor.getCoreDependencies();
        const auto preset = presetWithUid (processor, kit.uid);
        if (! preset.file.existsAsFile())
            return ::testing::AssertionFailure() << "the library does not offer " << kit.name;
        core.state.synthState.setSynthPreset (preset);
        if (! kavi::test::pumpUntil ([&] { return core.state.synthState.getSynthPresetUid() == kit.uid; }, 5000))
            return ::testing::AssertionFailure() << kit.name << " did not load";
        letRing (processor, 0.5);
        return ::testing::AssertionSuccess();
    }

    OstrelPluginProcessor processor;
    bool started = false;
};
} // namespace

TEST (FactoryKits, EveryPadSoundsLikeItsCategoryThroughThePlugIn)
{
    ASSERT_TRUE (fixture::installOnce().ok()) << fixture::installOnce().errors.joinIntoString ("\n");
    KitPlayer player;
    ASSERT_TRUE (player.started);
    auto& processor = player.processor;

    for (const auto& kit : fixture::tables().kits)
    {
        SCOPED_TRACE (kit.name.toStdString());
        ASSERT_TRUE (player.load (kit));

        std::vector<PadSound> sounds;
        for (int pad = 0; pad < 16; ++pad)
        {
            const auto* row = fixture::tables().findPad (kit.key, pad);
            ASSERT_NE (row, nullptr);
            letRing (processor, 1.5);
            auto sound = measure (playPad (processor, pad, 100));
            sound.name = row->name;
            sound.category = row->category;
            SCOPED_TRACE (sound.name.toStdString());
            EXPECT_GT (sound.peak, 0.03f) << "silent";
            EXPECT_LT (sound.peak, 0.99f) << "clips";
            EXPECT_LT (sound.tailRatio, 0.01) << "does not die away";
            sounds.push_back (sound);
        }

        std::map<juce::String, std::vector<const PadSound*>> byCategory;
        for (const auto& s : sounds)
            byCategory[s.category].push_back (&s);
        for (const char* category : { "Kick", "Snare", "Closed Hat", "Open Hat" })
            ASSERT_FALSE (byCategory[category].empty()) << "the kit has no " << category;

        const auto expectBelow = [&] (const char* lower, const char* higher, auto value, const char* what) {
            for (const auto* a : byCategory[lower])
                for (const auto* b : byCategory[higher])
                    EXPECT_LT (value (*a), value (*b)) << a->name << " vs " << b->name << ": " << what;
        };
        expectBelow ("Kick", "Snare", [] (const PadSound& s) { return s.centroidHz; }, "spectral centroid");
        expectBelow ("Snare", "Closed Hat", [] (const PadSound& s) { return s.centroidHz; }, "spectral centroid");
        expectBelow ("Closed Hat", "Open Hat", [] (const PadSound& s) { return s.lengthSeconds; }, "length");

        for (const auto& s : sounds)
            std::cout << "  " << s.name << " [" << s.category << "] peak " << s.peak << " centroid " << (int) s.centroidHz
                      << " Hz length " << (int) (s.lengthSeconds * 1000.0) << " ms\n";
    }
}

TEST (FactoryKits, EveryPadFollowsVelocityThroughThePlugIn)
{
    ASSERT_TRUE (fixture::installOnce().ok()) << fixture::installOnce().errors.joinIntoString ("\n");
    KitPlayer player;
    ASSERT_TRUE (player.started);

    // Loudest first, so what still rings of a hit is far below the next one.
    const int velocities[] = { 127, 100, 64, 32, 1 };
    std::map<juce::String, std::vector<double>> spreadByCategory;
    for (const auto& kit : fixture::tables().kits)
    {
        SCOPED_TRACE (kit.name.toStdString());
        ASSERT_TRUE (player.load (kit));
        for (int pad = 0; pad < 16; ++pad)
        {
            const auto* row = fixture::tables().findPad (kit.key, pad);
            ASSERT_NE (row, nullptr);
            SCOPED_TRACE (row->name.toStdString());
            // The pad's voice has played once since the kit was loaded.
            playPad (player.processor, pad, 127, 0.5);
            std::vector<float> peaks;
            for (int velocity : velocities)
            {
                letRing (player.processor, 2.0);
                const auto audio = playPad (player.processor, pad, velocity, 0.5);
                peaks.push_back (audio.getMagnitude (0, audio.getNumSamples()));
            }
            for (size_t i = 1; i < peaks.size(); ++i)
                EXPECT_LT (peaks[i], peaks[i - 1]) << "velocity " << velocities[i] << " is not softer than " << velocities[i - 1];
            ASSERT_GT (peaks.back(), 0.0f) << "silent at velocity 1";
            const double spread = 20.0 * std::log10 (peaks.front() / peaks.back());
            EXPECT_GE (spread, 20.0) << "velocity 1 is only " << spread << " dB below velocity 127";
            spreadByCategory[row->category].push_back (spread);
        }
    }
    for (const auto& [category, spreads] : spreadByCategory)
        std::cout << "  " << category << ": " << juce::String (*std::min_element (spreads.begin(), spreads.end()), 1) << " to "
                  << juce::String (*std::max_element (spreads.begin(), spreads.end()), 1) << " dB from velocity 1 to 127\n";
}
