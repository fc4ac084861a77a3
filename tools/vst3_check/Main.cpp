#include "tools/vst3_check/Vst3Checker.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
    void printUsage()
    {
        std::fprintf (stderr,
                      "usage: kavi_vst3_check <bundle.vst3> [--seconds S] [--seed N] [--settle S [--settled-state-out FILE]]\n"
                      "  Loads the VST3 bundle through the raw VST3 interfaces and checks its\n"
                      "  conformance; exits non-zero when any check fails.\n");
    }
}

int main (int argc, char** argv)
{
    kavi::vst3check::CheckOptions options;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;

        if (arg == "--seconds" && hasValue)
        {
            char* end = nullptr;
            options.secondsPerConfiguration = std::strtod (argv[++i], &end);
            if (end == nullptr || *end != 0 || ! (options.secondsPerConfiguration > 0.0 && options.secondsPerConfiguration <= 60.0))
            {
                std::fprintf (stderr, "error: --seconds wants a number in (0, 60]\n");
                return 2;
            }
        }
        else if (arg == "--settle" && hasValue)
        {
            char* end = nullptr;
            options.settleSeconds = std::strtod (argv[++i], &end);
            if (end == nullptr || *end != 0 || ! (options.settleSeconds >= 0.0 && options.settleSeconds <= 120.0))
            {
                std::fprintf (stderr, "error: --settle wants a number in [0, 120]\n");
                return 2;
            }
        }
        else if (arg == "--settled-state-out" && hasValue)
        {
            options.settledStatePath = argv[++i];
        }
        else if (arg == "--seed" && hasValue)
        {
            options.seed = (uint32_t) std::strtoul (argv[++i], nullptr, 10);
        }
        else if (arg == "--help" || arg == "-h")
        {
            printUsage();
            return 0;
        }
        else if (! arg.empty() && arg[0] != '-' && options.bundlePath.empty())
        {
            options.bundlePath = arg;
        }
        else
        {
            std::fprintf (stderr, "error: unexpected argument '%s'\n", arg.c_str());
            printUsage();
            return 2;
        }
    }

    if (options.bundlePath.empty())
    {
        printUsage();
        return 2;
    }

    return kavi::vst3check::runAllChecks (options) == 0 ? 0 : 1;
}
