// The main of every GoogleTest executable: HOME goes to a temporary folder
// before anything can read it, and JUCE's message manager exists for the
// whole run (tests run on the message thread).

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "tests/support/TestEnvironment.h"

int main (int argc, char** argv)
{
    kavi::test::redirectHomeForTests();
    ::testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    kavi::test::removeTemporaryHome();
    return result;
}
