// kavi_render_host: renders MIDI (a file, or the built-in demo groove) through
// a VST3 bundle into a 24-bit WAV, the way a host would drive the plug-in.

#include "tools/render_host/RenderHost.h"

#include <iostream>

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.contains ("--help") || args.contains ("-h"))
    {
        std::cout << kavi::render::usage();
        return 0;
    }

    juce::String error;
    const auto options = kavi::render::parseArguments (args, error);
    if (! options)
    {
        std::cerr << "kavi_render_host: " << error << "\n" << kavi::render::usage();
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    kavi::render::RenderResult result;
    error = kavi::render::runRender (*options, result);
    if (error.isNotEmpty())
    {
        if (result.samplesRendered > 0)
            std::cout << kavi::render::describeResult (*options, result);
        std::cerr << "kavi_render_host: error: " << error << "\n";
        return 1;
    }

    std::cout << kavi::render::describeResult (*options, result);
    if (options->outputWav != juce::File())
        std::cout << "wrote " << options->outputWav.getFullPathName() << "\n";
    if (options->stateOut != juce::File())
        std::cout << "wrote state " << options->stateOut.getFullPathName() << "\n";
    return 0;
}
