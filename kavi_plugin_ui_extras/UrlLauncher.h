#pragma once

// Opens web pages in the default browser. The launcher hands the address to
// the system's opener as one argument of an argument list (never through a
// shell) and accepts only http and https addresses. Tests replace it.

#include <juce_core/juce_core.h>

namespace kavi
{
class UrlLauncher
{
public:
    virtual ~UrlLauncher() = default;

    /** Opens the address; true when the page was handed to the browser. */
    virtual bool openInBrowser (const juce::String& url) = 0;

    /** The launcher in use (the system's unless a test set another). */
    static UrlLauncher& get();
    /** Replaces the launcher in use; null restores the system's. Not owned. */
    static void set (UrlLauncher* launcher);

    /** Whether an address may be opened: http or https with a host. */
    static bool isOpenableAddress (const juce::String& url);
};

/** The system's launcher: runs the platform's opener with the address as its
    one argument. */
class SystemUrlLauncher : public UrlLauncher
{
public:
    bool openInBrowser (const juce::String& url) override;
};
} // namespace kavi
