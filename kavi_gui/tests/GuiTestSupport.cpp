#include "kavi_gui/tests/GuiTestSupport.h"

#include <cstdlib>

namespace kavi::gui::test
{
juce::Image paintToImage (juce::Component& c, juce::Colour background)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    g.fillAll (background);
    c.paintEntireComponent (g, true);
    return image;
}

juce::File saveScreenshot (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File (KAVI_GUI_SCREENSHOT_DIR);
    folder.createDirectory();
    auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}

juce::Colour defaultColour (ColourKind kind)
{
    return DefaultThemeSingleton::getInstance()->theme->find<ColourScheme>()->get (kind);
}

bool near (juce::Colour a, juce::Colour b, int t)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= t && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= t
        && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= t && std::abs ((int) a.getAlpha() - (int) b.getAlpha()) <= t;
}
} // namespace kavi::gui::test

namespace kavi::gui::test
{
juce::MouseEvent makeMouseEvent (juce::Component& c, juce::Point<float> position, juce::Point<float> downPosition, int numClicks)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, downPosition, now, numClicks, position != downPosition);
}
} // namespace kavi::gui::test
