#pragma once

#include <juce_core/juce_core.h>

namespace kavi
{
/** Every folder the processor core reads or writes, in one place. The macOS
    folders of the product map to the framework's special locations:
    "Application Support" under the user's library to the user's
    application-data folder, the shared documents folder to the framework's
    common documents folder (only read), the system-wide application data to
    the common application-data folder (only read), and the user's documents
    to the user's documents folder. */
namespace ProductFolders
{
juce::File getSharedDocumentsFolder();
juce::File getSystemDataFolder();
juce::File getUserDocumentsFolder();
/** "KAVI"/<product name> below the user's application-data folder. */
juce::File getUserProductFolder();
/** The shared settings file, "<product name>.shared" in that folder. */
juce::File getSharedSettingsFile();
} // namespace ProductFolders
} // namespace kavi
