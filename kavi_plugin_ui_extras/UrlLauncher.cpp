#include "kavi_plugin_ui_extras/UrlLauncher.h"

namespace kavi
{
namespace
{
UrlLauncher* currentLauncher = nullptr;

SystemUrlLauncher& getSystemLauncher()
{
    static SystemUrlLauncher launcher;
    return launcher;
}
} // namespace

UrlLauncher& UrlLauncher::get()
{
    return currentLauncher != nullptr ? *currentLauncher : getSystemLauncher();
}

void UrlLauncher::set (UrlLauncher* launcher)
{
    currentLauncher = launcher;
}

bool UrlLauncher::isOpenableAddress (const juce::String& url)
{
    if (url.containsAnyOf (" \t\r\n\"'`\\"))
        return false;
    const juce::URL parsed (url);
    const auto scheme = parsed.getScheme().toLowerCase();
    return (scheme == "http" || scheme == "https") && parsed.getDomain().isNotEmpty() && ! url.startsWithChar ('-');
}

bool SystemUrlLauncher::openInBrowser (const juce::String& url)
{
    if (! isOpenableAddress (url))
    {
        DBG ("UrlLauncher: refusing to open " << url);
        return false;
    }

   #if JUCE_MAC
    const juce::StringArray args { "/usr/bin/open", url };
   #else
    const juce::StringArray args { "xdg-open", url };
   #endif

    // The opener runs detached from us; the child object only starts it.
    juce::ChildProcess opener;
    return opener.start (args, 0);
}
} // namespace kavi
