#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace kavi::nexlo
{
/** The scheme that addresses pages of the account application. */
extern const char* const accountAppScheme; // "kavi-nexlo://"

/** Pages of the account application that the plug-in may open. */
extern const char* const accountPage; // "main/account"

/** True for a page of the account application the plug-in knows. */
bool isKnownPage (const juce::String& page);

/** Opens a page of the account application (for example "main/account")
    through its URL scheme. Only known pages are opened; anything else is
    logged and ignored. The system's opener (xdg-open on Linux, open on macOS)
    is run with an argument list, never through a shell. No result: a missing
    account application is not reported. Message thread. */
void openPage (const juce::String& page);

/** Runs a program with its arguments; true when it started. */
using PageOpener = std::function<bool (const juce::StringArray& commandAndArguments)>;

/** Replaces the way pages are opened (tests install a fake); an empty
    function restores the system's opener. */
void setPageOpener (PageOpener opener);
} // namespace kavi::nexlo
