#include "tests/support/TestEnvironment.h"

#include <cstdlib>

namespace kavi::test
{
namespace
{
juce::File& homeFolder()
{
    static juce::File folder;
    return folder;
}
} // namespace

void redirectHomeForTests()
{
    auto& home = homeFolder();
    if (home != juce::File())
        return;

    char pattern[] = "/tmp/kavi-test-home-XXXXXX";
    const char* made = ::mkdtemp (pattern);
    home = juce::File (juce::String (made != nullptr ? made : "/tmp/kavi-test-home"));
    home.createDirectory();

    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CACHE_HOME", home.getChildFile (".cache").getFullPathName().toRawUTF8(), 1);
    ::setenv ("TMPDIR", home.getChildFile ("tmp").getFullPathName().toRawUTF8(), 1);
    // The machine-wide data folder too: what a demo installed there must not
    // change what the tests see.
    ::setenv ("KAVI_SYSTEM_DATA_DIR", home.getChildFile ("system").getFullPathName().toRawUTF8(), 1);
    home.getChildFile ("tmp").createDirectory();
}

void removeTemporaryHome()
{
    auto& home = homeFolder();
    if (home.isDirectory() && home.getFullPathName().startsWith ("/tmp/kavi-test-home"))
        home.deleteRecursively();
}

juce::File getTemporaryHome()
{
    redirectHomeForTests();
    return homeFolder();
}

juce::File makeScratchFolder (const juce::String& name)
{
    auto folder = getTemporaryHome().getChildFile ("scratch").getNonexistentChildFile (name, {}, false);
    folder.createDirectory();
    return folder;
}
} // namespace kavi::test
