#pragma once

#include <cstddef>

// The three weights of the sans-serif family the kit draws its text with,
// compiled in so that the look never depends on the machine's fonts.
namespace kavi::gui::fonts
{
extern const unsigned char boldFace_otf[];
extern const std::size_t boldFace_otfSize;
extern const unsigned char regularFace_otf[];
extern const std::size_t regularFace_otfSize;
extern const unsigned char thinFace_otf[];
extern const std::size_t thinFace_otfSize;
} // namespace kavi::gui::fonts
