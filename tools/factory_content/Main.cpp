// kavi_factory_content: installs the factory content for the current HOME.
//
//   kavi_factory_content [--tables DIR] [--engine-base DIR]
//
// --engine-base names the drum engine's base folder (its "Resources" and
// "Settings" get the default pad preset, the step patterns and the factory
// settings files); without it only the current HOME's folders are written.
//   kavi_factory_content --list-parameters

#include "tools/factory_content/FactoryContent.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.contains ("--list-parameters"))
    {
        std::cout << kavi::factory::describeDrumParameters();
        return 0;
    }

    auto tablesFolder = kavi::factory::getDefaultTablesFolder();
    auto folders = kavi::factory::InstallFolders::forCurrentUser();
    for (int i = 0; i + 1 < args.size(); ++i)
    {
        if (args[i] == "--tables")
            tablesFolder = juce::File::getCurrentWorkingDirectory().getChildFile (args[i + 1]);
        else if (args[i] == "--engine-base")
            folders.engineResources = juce::File::getCurrentWorkingDirectory().getChildFile (args[i + 1]).getChildFile ("Resources");
    }

    const auto tables = kavi::factory::readTables (tablesFolder);
    const auto report = kavi::factory::installFactoryContent (tables, folders);
    std::cout << "factory content: " << report.written.size() << " files written\n";
    for (const auto& error : report.errors)
        std::cerr << "factory content: " << error << "\n";
    return report.ok() ? 0 : 1;
}
