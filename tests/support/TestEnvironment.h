#pragma once

#include <juce_core/juce_core.h>

namespace kavi::test
{
/** The temporary folder that HOME points at for the whole test run. Tests that
    write settings, presets or caches find them below it; nothing a test does
    touches the real user's folders (CI runs as root). */
juce::File getTemporaryHome();

/** Points HOME, the XDG folders and TMPDIR at a new temporary folder; called
    once by the test main before anything else runs. */
void redirectHomeForTests();

/** Removes the temporary home at the end of the run. */
void removeTemporaryHome();

/** A fresh, empty folder below the temporary home, removed at exit. */
juce::File makeScratchFolder (const juce::String& name);
} // namespace kavi::test
