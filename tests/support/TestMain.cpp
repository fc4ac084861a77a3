// The main of every GoogleTest executable: HOME goes to a temporary folder
// before anything can read it, and JUCE's message manager exists for the
// whole run (tests run on the message thread).

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "tests/support/TestEnvironment.h"

#include <cstdio>
#include <cstdlib>

int main (int argc, char** argv)
{
    kavi::test::redirectHomeForTests();
    ::testing::InitGoogleTest (&argc, argv);

    juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();
    kavi::test::removeTemporaryHome();
    // JUCE's shutdown frees the mouse cursors it made on a display it has
    // already closed (a fatal X error when the tests ran on a display), and
    // nothing of a test depends on it: leave without it.
    std::fflush (nullptr);
    std::_Exit (result);
}
