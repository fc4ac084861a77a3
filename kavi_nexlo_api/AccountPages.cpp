#include "kavi_nexlo_api/AccountPages.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace kavi::nexlo
{
const char* const accountAppScheme = "kavi-nexlo://";
const char* const accountPage = "main/account";

namespace
{
std::mutex openerMutex;
PageOpener& customOpener()
{
    static PageOpener opener;
    return opener;
}

bool runSystemOpener (const juce::StringArray& commandAndArguments)
{
    // Openers still running are kept so that they are reaped once they end
    // (asking whether one runs collects its exit status).
    static std::mutex runningMutex;
    static std::vector<std::unique_ptr<juce::ChildProcess>> running;
    const std::lock_guard<std::mutex> lock (runningMutex);
    running.erase (std::remove_if (running.begin(), running.end(), [] (auto& p) { return ! p->isRunning(); }), running.end());

    // The argument list goes straight to the program: no shell reads it.
    auto process = std::make_unique<juce::ChildProcess>();
    if (! process->start (commandAndArguments, 0))
        return false;
    running.push_back (std::move (process));
    return true;
}

juce::String systemOpenerProgram()
{
   #if JUCE_MAC
    return "open";
   #else
    return "xdg-open";
   #endif
}
} // namespace

bool isKnownPage (const juce::String& page)
{
    return page == accountPage;
}

void openPage (const juce::String& page)
{
    if (! isKnownPage (page))
    {
        juce::Logger::writeToLog ("Not opening unknown account page: " + page.quoted());
        return;
    }

    const juce::StringArray command { systemOpenerProgram(), juce::String (accountAppScheme) + page };
    PageOpener opener;
    {
        const std::lock_guard<std::mutex> lock (openerMutex);
        opener = customOpener();
    }
    if (! (opener ? opener (command) : runSystemOpener (command)))
        juce::Logger::writeToLog ("Could not open the account application's page " + page.quoted());
}

void setPageOpener (PageOpener opener)
{
    const std::lock_guard<std::mutex> lock (openerMutex);
    customOpener() = std::move (opener);
}
} // namespace kavi::nexlo
