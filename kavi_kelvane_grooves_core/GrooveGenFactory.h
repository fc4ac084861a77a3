#pragma once

#include "kavi_kelvane_grooves_core/KelvaneGrooveGen.h"

#include <memory>

namespace kavi::grooves
{
/** A default-constructed groove generator, for the catalogue. */
inline std::unique_ptr<juce::AudioProcessor> createKelvaneGrooveGen() { return std::make_unique<KelvaneGrooveGen>(); }
} // namespace kavi::grooves
