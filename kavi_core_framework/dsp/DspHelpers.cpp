#include "kavi_core_framework/dsp/DspHelpers.h"

namespace kavi::dsp
{
const std::vector<TimeSignature>& TimeSignature::getTimeOrderedStandardList()
{
    static const std::vector<TimeSignature> list = []
    {
        // Straight divisions from 1/128 to 4/1 as numerator / denominator.
        const std::array<std::pair<int, int>, 10> straight { { { 1, 128 }, { 1, 64 }, { 1, 32 }, { 1, 16 }, { 1, 8 },
                                                               { 1, 4 }, { 1, 2 }, { 1, 1 }, { 2, 1 }, { 4, 1 } } };
        auto make = [] (std::pair<int, int> division, bool triplet, bool dotted)
        {
            double length = (double) division.first / (double) division.second;
            if (triplet)
                length *= 2.0 / 3.0;
            if (dotted)
                length *= 1.5;
            return TimeSignature { division.first, division.second, (float) length, triplet ? 1 : 0, dotted, false };
        };

        // Each straight division, the triplet of the next longer one, and its own dotted form.
        std::vector<TimeSignature> result;
        for (size_t i = 0; i + 1 < straight.size(); ++i)
        {
            result.push_back (make (straight[i], false, false));
            result.push_back (make (straight[i + 1], true, false));
            result.push_back (make (straight[i], false, true));
        }
        result.push_back (make (straight.back(), false, false));
        return result;
    }();
    return list;
}

namespace
{
// The waveform tables are built when the library loads.
[[maybe_unused]] const auto& floatTablesAtLoad = lookupTables<float>();
[[maybe_unused]] const auto& doubleTablesAtLoad = lookupTables<double>();
} // namespace
} // namespace kavi::dsp
