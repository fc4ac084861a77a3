#pragma once

// An outside conformance check of a built VST3 bundle: it loads the module
// with dlopen and talks to the plug-in only through the VST3 interfaces, as
// any host does, and prints one "PASS name" or "FAIL name: reason" line per
// check ("NOTE name: ..." lines carry findings that are not failures).

#include <cstdint>
#include <string>

namespace kavi::vst3check
{

struct CheckOptions
{
    std::string bundlePath;
    double secondsPerConfiguration = 2.0; // audio rendered per rate / block size / mode
    uint32_t seed = 20240611;
    // How long the first instance is left alone after creation before the
    // checks start, as a host leaves it while a session opens; its state is
    // read every quarter second and the wait ends early once it has changed and
    // then stayed the same for a tenth of the settle time (at least a second).
    double settleSeconds = 0.0;
    // Where to write the component state read at the end of the settle time.
    std::string settledStatePath;
};

/** Runs every check; returns the number of failed checks. */
int runAllChecks (const CheckOptions& options);

} // namespace kavi::vst3check
