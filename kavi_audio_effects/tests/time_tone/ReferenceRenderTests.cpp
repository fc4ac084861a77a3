// Renders of the distortion, filter, compressor and reverb effects pinned to stored
// values: a fixed drum-like input, fixed settings, and settings that move
// while the effect sounds (modulation offsets changed between blocks of
// varying length). They hold what the effects sound like while their inner
// loops are reworked for speed.
//
// Every 127th sample of each channel is stored, with the render's peak; a
// stored value must be met within 1e-5 of the peak (-100 dB). Setting
// KAVI_WRITE_EFFECT_REFERENCES=FILE writes the stored values of the current
// build to FILE (the layout of ReferenceRenders.inc) instead of checking;
// KAVI_EFFECT_RENDER_DIR=DIR also writes each whole render there (DIR/<case
// name>.f32, interleaved stereo floats) for comparing builds sample by sample.

#include "kavi_audio_effects/compressor/CompressorProcessor.h"
#include "kavi_audio_effects/distortion/DistortionProcessor.h"
#include "kavi_audio_effects/filter/FilterProcessor.h"
#include "kavi_audio_effects/reverb/ReverbProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kavi
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int preparedBlock = 512;
constexpr int spotStride = 127;
const int blockPattern[] = { 512, 128, 300, 64, 1, 257 };

struct Setting
{
    const char* id;
    float plain;
};

/** A parameter whose modulation offset is depth * sin (0.37 k) in block k. */
struct Move
{
    const char* id;
    float depth;
};

struct RenderCase
{
    std::string name;
    std::function<std::unique_ptr<AudioEffectProcessor>()> make;
    std::vector<Setting> settings;
    std::vector<Move> moves;
    int numSamples = 6000;
};

struct StoredRender
{
    const char* name;
    float peak;
    std::vector<float> spots; // left then right
};

const StoredRender storedRenders[] = {
#include "ReferenceRenders.inc"
};

/** Hits every 1500 samples (decaying noise over a decaying low sine) of
    varying strength, with quiet stretches, different on each side. */
juce::AudioBuffer<float> drumInput (int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::Random random (7);
    const float strengths[] = { 0.9f, 0.3f, 0.6f, 0.05f, 1.2f };
    for (int i = 0; i < numSamples; ++i)
    {
        const int hit = i / 1500;
        const float t = static_cast<float> (i % 1500) / static_cast<float> (sampleRate);
        const float a = strengths[hit % 5];
        const float body = std::sin (2.0f * 3.14159265f * 70.0f * t) * std::exp (-t * 40.0f);
        for (int ch = 0; ch < 2; ++ch)
        {
            const float noise = 2.0f * random.nextFloat() - 1.0f;
            buffer.setSample (ch, i, a * (0.6f * body + 0.5f * noise * std::exp (-t * (ch == 0 ? 90.0f : 60.0f))));
        }
    }
    return buffer;
}

juce::AudioBuffer<float> render (const RenderCase& c)
{
    auto effect = c.make();
    auto& parameters = effect->getModProcessorParameters();
    for (const auto& s : c.settings)
    {
        auto* p = parameters.getParameter (s.id);
        if (p == nullptr)
            throw std::runtime_error (std::string ("no parameter ") + s.id);
        p->setValueNotifyingHost (p->getNormalisableRange().convertTo0to1 (s.plain));
    }
    effect->prepareToPlay (sampleRate, preparedBlock);

    auto buffer = drumInput (c.numSamples);
    juce::MidiBuffer midi;
    int k = 0;
    for (int start = 0; start < c.numSamples; ++k)
    {
        for (const auto& m : c.moves)
            parameters.getParameter (m.id)->setModulation (m.depth * static_cast<float> (std::sin (0.37 * k)));
        const int n = juce::jmin (blockPattern[k % 6], c.numSamples - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, n);
        effect->processBlock (block, midi);
        start += n;
    }
    return buffer;
}

std::function<std::unique_ptr<AudioEffectProcessor>()> distortionEffect()
{
    return [] { return std::make_unique<distortion::PluginProcessor>(); };
}

std::function<std::unique_ptr<AudioEffectProcessor>()> filterEffect()
{
    return [] { return std::make_unique<filter::PluginProcessor>(); };
}

std::function<std::unique_ptr<AudioEffectProcessor>()> compressorEffect()
{
    return [] { return std::make_unique<compressor::PluginProcessor>(); };
}

std::vector<RenderCase> makeCases()
{
    std::vector<RenderCase> cases;

    // The "Tape Glue" rack's distortion with both ladders moving, then every
    // type with a moving drive through moving ladders.
    cases.push_back ({ "distortion tape glue", distortionEffect(),
                       { { "drive", 0.2f }, { "inputGain", 0.5f }, { "outputGain", 0.5f }, { "mix", 0.25f }, { "lowCut", 0.8f }, { "highCut", 0.15f } },
                       { { "lowCut", 0.3f }, { "highCut", 0.1f } }, 12000 });
    for (int type = 0; type < 25; ++type)
        cases.push_back ({ "distortion type " + std::to_string (type), distortionEffect(),
                           { { "distortionType", static_cast<float> (type) }, { "drive", 0.5f }, { "mix", 1.0f }, { "lowCut", 0.7f }, { "highCut", 0.1f } },
                           { { "drive", 0.4f }, { "lowCut", 0.25f } }, 3000 });

    // The "Filter Sweep" rack, then every model in every mode with a moving
    // cutoff and resonance.
    cases.push_back ({ "filter sweep", filterEffect(),
                       { { "cutoff", 0.9f }, { "resonance", 0.2f }, { "lfoDepth", 0.1f }, { "mix", 1.0f } }, {}, 12000 });
    const char* modeNames[] = { "low", "band", "high" };
    for (int type = 0; type < 7; ++type)
        for (int mode = 0; mode < 3; ++mode)
            cases.push_back ({ "filter type " + std::to_string (type) + " " + modeNames[mode], filterEffect(),
                               { { "filterType", static_cast<float> (type) }, { "filterMode", static_cast<float> (mode) },
                                 { "cutoff", 0.6f }, { "resonance", 0.6f }, { "lfoDepth", 0.2f }, { "inputDrive", 0.4f } },
                               { { "cutoff", 0.3f }, { "resonance", 0.3f } }, 3000 });

    // The "Tape Glue" rack's compressor, then one driven hard with fast times
    // and a moving threshold, ratio and output gain.
    cases.push_back ({ "compressor tape glue", compressorEffect(),
                       { { "ratio", 0.3f }, { "threshold", -18.0f }, { "mix", 0.5f } }, {}, 12000 });
    cases.push_back ({ "compressor moving", compressorEffect(),
                       { { "ratio", 0.6f }, { "threshold", -30.0f }, { "attack", 0.05f }, { "release", 0.2f },
                         { "inputGain", 12.0f }, { "mix", 1.0f } },
                       { { "threshold", 0.2f }, { "ratio", 0.3f }, { "outputGain", 0.05f } }, 12000 });

    // The "Drum Room" rack's reverb, then one with a moving size and decay.
    const auto reverbEffect = []
    {
        auto effect = std::make_unique<reverb::PluginProcessor>();
        effect->setRandomSeed (1);
        return effect;
    };
    cases.push_back ({ "reverb drum room", reverbEffect,
                       { { "roomSize", 0.3f }, { "decay", 0.25f }, { "density", 0.7f }, { "mix", 0.15f } }, {}, 12000 });
    cases.push_back ({ "reverb moving", reverbEffect,
                       { { "roomSize", 0.5f }, { "decay", 0.5f }, { "mix", 0.6f } }, { { "roomSize", 0.2f }, { "decay", 0.2f } }, 12000 });
    return cases;
}

float peakOf (const juce::AudioBuffer<float>& buffer)
{
    return juce::jmax (buffer.getMagnitude (0, 0, buffer.getNumSamples()), buffer.getMagnitude (1, 0, buffer.getNumSamples()));
}

std::vector<float> spotsOf (const juce::AudioBuffer<float>& buffer)
{
    std::vector<float> spots;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); i += spotStride)
            spots.push_back (buffer.getSample (ch, i));
    return spots;
}

bool writeReferences (const char* path)
{
    auto* file = std::fopen (path, "w");
    if (file == nullptr)
        return false;
    std::fprintf (file, "// Written by ReferenceRenderTests (KAVI_WRITE_EFFECT_REFERENCES); name, peak, spots.\n");
    for (const auto& c : makeCases())
    {
        const auto buffer = render (c);
        std::fprintf (file, "{ \"%s\", %.9gf, {", c.name.c_str(), static_cast<double> (peakOf (buffer)));
        const auto spots = spotsOf (buffer);
        for (size_t i = 0; i < spots.size(); ++i)
            std::fprintf (file, "%s%.9gf", i == 0 ? "\n    " : (i % 8 == 0 ? ",\n    " : ", "), static_cast<double> (spots[i]));
        std::fprintf (file, " } },\n");
    }
    return std::fclose (file) == 0;
}

void writeRender (const char* directory, const std::string& name, const juce::AudioBuffer<float>& buffer)
{
    std::vector<float> interleaved;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            interleaved.push_back (buffer.getSample (ch, i));
    const auto path = std::string (directory) + "/" + juce::String (name).replaceCharacter (' ', '_').toStdString() + ".f32";
    if (auto* file = std::fopen (path.c_str(), "wb"))
    {
        std::fwrite (interleaved.data(), sizeof (float), interleaved.size(), file);
        std::fclose (file);
    }
}
} // namespace

TEST (EffectReferenceRenders, MatchTheStoredRendersWithinMinus100Decibels)
{
    if (const char* path = std::getenv ("KAVI_WRITE_EFFECT_REFERENCES"))
    {
        ASSERT_TRUE (writeReferences (path)) << path;
        GTEST_SKIP() << "wrote " << path;
    }

    const auto cases = makeCases();
    ASSERT_EQ (std::size (storedRenders), cases.size());
    for (size_t n = 0; n < cases.size(); ++n)
    {
        const auto& c = cases[n];
        const auto& stored = storedRenders[n];
        ASSERT_EQ (c.name, stored.name);
        const auto buffer = render (c);
        if (const char* directory = std::getenv ("KAVI_EFFECT_RENDER_DIR"))
            writeRender (directory, c.name, buffer);
        const auto spots = spotsOf (buffer);
        ASSERT_EQ (spots.size(), stored.spots.size()) << c.name;
        ASSERT_GT (stored.peak, 0.0f) << c.name;

        const float bound = 1.0e-5f * stored.peak;
        float worst = 0.0f;
        size_t worstAt = 0;
        for (size_t i = 0; i < spots.size(); ++i)
        {
            const float d = std::abs (spots[i] - stored.spots[i]);
            if (! (d <= worst)) // a value that is not a number counts as worst
            {
                worst = d;
                worstAt = i;
            }
        }
        EXPECT_TRUE (worst <= bound) << c.name << ": spot " << worstAt << " differs by " << worst
                                     << " (peak " << stored.peak << ")";
        EXPECT_NEAR (peakOf (buffer), stored.peak, bound) << c.name;
    }
}
} // namespace kavi
