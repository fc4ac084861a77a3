#include "kavi_patterns/PatternIds.h"

namespace kavi::ids
{
#define KAVI_DEFINE_PATTERN_ID(name) const juce::Identifier Patterns::name { #name };
KAVI_PATTERN_IDS (KAVI_DEFINE_PATTERN_ID)
#undef KAVI_DEFINE_PATTERN_ID
} // namespace kavi::ids
