#pragma once

#include <juce_core/juce_core.h>

namespace kavi
{
/** Every folder the processor core reads or writes, in one place. The macOS
    folders of the product map to the framework's special locations:
    "Application Support" under the user's library to the user's
    application-data folder, the shared documents folder and the system-wide
    application data to the framework's common folders (both only read), and
    the user's documents to the user's documents folder. */
namespace ProductFolders
{
juce::File getSharedDocumentsFolder();
juce::File getSystemDataFolder();
juce::File getUserDocumentsFolder();
/** Where the machine identifier is kept: "KAVI"/"Shared" in the user's
    application-data folder. The system-wide folder the identifier belongs to
    on macOS is not writable on Linux without root (and a plug-in running as
    root must not write into /opt), so it lives with the user's data. */
juce::File getMachineDataFolder();
/** "KAVI"/<product name> below the user's application-data folder. */
juce::File getUserProductFolder();
/** The shared settings file, "<product name>.shared" in that folder. */
juce::File getSharedSettingsFile();
} // namespace ProductFolders
} // namespace kavi
