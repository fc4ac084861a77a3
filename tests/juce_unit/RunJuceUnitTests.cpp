// Runs every juce::UnitTest that our libraries register and fails if any
// expectation fails. HOME points at a temporary folder for the run.

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <iostream>

namespace
{
class ConsoleRunner final : public juce::UnitTestRunner
{
    void logMessage (const juce::String& message) override { std::cout << message << "\n"; }
};
} // namespace

int main()
{
    char pattern[] = "/tmp/kavi-unit-home-XXXXXX";
    const char* home = ::mkdtemp (pattern);
    if (home != nullptr)
        ::setenv ("HOME", home, 1);

    int failures = 0;
    int tests = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        ConsoleRunner runner;
        runner.setAssertOnFailure (false);
        runner.runAllTests (juce::Random::getSystemRandom().nextInt64());

        for (int i = 0; i < runner.getNumResults(); ++i)
        {
            const auto* result = runner.getResult (i);
            failures += result->failures;
            tests += result->passes + result->failures;
        }
        std::cout << juce::UnitTest::getAllTests().size() << " unit tests, " << tests << " checks\n";
    }

    if (home != nullptr)
        juce::File (juce::String (home)).deleteRecursively();

    std::cout << tests - failures << " passed, " << failures << " failed\n";
    return failures == 0 ? 0 : 1;
}
