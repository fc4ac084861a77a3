#pragma once

// The pictures of the about card and the welcome screens, drawn by our own
// code once and kept as PNG data, so that they reach the views through the
// image cache like any embedded picture.

#include <juce_graphics/juce_graphics.h>

namespace kavi::BinaryAssets
{
/** PNG data that lives until the plug-in is unloaded. */
struct PngData
{
    const void* data = nullptr;
    int size = 0;
};

/** The about card's background picture, 540 x 320 with alpha. */
PngData getAboutPicture();
/** The product logo, 512 x 507 with alpha. */
PngData getLogo();
/** The welcome screens' pictures (index 0 to 3), 960 x 960; an index outside
    gives no data. */
PngData getWelcomePicture (int index);
} // namespace kavi::BinaryAssets
