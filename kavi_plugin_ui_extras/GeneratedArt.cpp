#include "kavi_plugin_ui_extras/GeneratedArt.h"

#include <mutex>

namespace kavi::BinaryAssets
{
namespace
{
juce::MemoryBlock encode (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;
    png.writeImageToStream (image, out);
    return out.getMemoryBlock();
}

/** Sixteen rounded pads in a 4 x 4 grid, lit in a few colours. */
void drawPadGrid (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour accent, int litMask)
{
    const float gap = area.getWidth() * 0.04f;
    const float side = (area.getWidth() - 3.0f * gap) / 4.0f;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
        {
            const int i = row * 4 + col;
            const juce::Rectangle<float> pad (area.getX() + (float) col * (side + gap), area.getY() + (float) row * (side + gap), side, side);
            const bool lit = ((litMask >> i) & 1) != 0;
            g.setColour (lit ? accent.withRotatedHue ((float) i * 0.03f) : juce::Colour (0xff2a2d36));
            g.fillRoundedRectangle (pad, side * 0.12f);
        }
}

juce::Image drawWelcome (int index)
{
    static const juce::uint32 accents[] = { 0xff6cc05e, 0xff3fc0ab, 0xff585296, 0xffe47648 };
    const juce::Colour accent (accents[index]);
    juce::Image image (juce::Image::ARGB, 960, 960, true);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff15161b), 0.0f, 0.0f, accent.darker (2.5f), 960.0f, 960.0f, false));
    g.fillAll();

    switch (index)
    {
        case 0: // the drum synth: the pad grid with a glow
            g.setColour (accent.withAlpha (0.25f));
            g.fillEllipse (180.0f, 180.0f, 600.0f, 600.0f);
            drawPadGrid (g, { 240.0f, 240.0f, 480.0f, 480.0f }, accent, 0x9669);
            break;
        case 1: // a drum kit: shells and cymbals
        {
            g.setColour (accent);
            g.fillEllipse (330.0f, 430.0f, 300.0f, 300.0f);
            g.setColour (accent.brighter (0.4f));
            g.fillEllipse (170.0f, 390.0f, 160.0f, 110.0f);
            g.fillEllipse (630.0f, 390.0f, 160.0f, 110.0f);
            g.setColour (juce::Colour (0xffd4af37));
            g.fillEllipse (120.0f, 230.0f, 260.0f, 50.0f);
            g.fillEllipse (580.0f, 210.0f, 280.0f, 50.0f);
            break;
        }
        case 2: // the effects section: four XY pads
            for (int i = 0; i < 4; ++i)
            {
                const juce::Rectangle<float> r (150.0f + (float) (i % 2) * 350.0f, 150.0f + (float) (i / 2) * 350.0f, 310.0f, 310.0f);
                g.setColour (juce::Colour (0xff23252d));
                g.fillRoundedRectangle (r, 24.0f);
                g.setColour (accent.withRotatedHue ((float) i * 0.1f));
                g.fillEllipse (r.getX() + 60.0f + (float) i * 40.0f, r.getY() + 190.0f - (float) i * 45.0f, 60.0f, 60.0f);
            }
            break;
        default: // the controllers: a row of touch units
            for (int i = 0; i < 3; ++i)
            {
                const juce::Rectangle<float> r (90.0f + (float) i * 270.0f, 330.0f, 240.0f, 240.0f);
                g.setColour (juce::Colour (0xff1d1d21));
                g.fillRoundedRectangle (r, 30.0f);
                g.setColour (juce::Colour (0xff464c66));
                g.drawRoundedRectangle (r, 30.0f, 4.0f);
                drawPadGrid (g, r.reduced (30.0f), accent, i == 1 ? 0xffff : 0x0ff0 >> i);
            }
            break;
    }
    return image;
}

juce::Image drawAboutPicture()
{
    juce::Image image (juce::Image::ARGB, 540, 320, true);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2b2f3d), 0.0f, 0.0f, juce::Colour (0xff101116), 540.0f, 320.0f, false));
    g.fillRoundedRectangle (0.0f, 0.0f, 540.0f, 320.0f, 12.0f);
    for (int i = 0; i < 12; ++i)
    {
        g.setColour (juce::Colour (0xff6cc05e).withRotatedHue ((float) i / 12.0f).withAlpha (0.18f));
        g.fillEllipse (-60.0f + (float) i * 52.0f, 200.0f - (float) ((i * 37) % 90), 120.0f, 120.0f);
    }
    return image;
}

juce::Image drawLogo()
{
    juce::Image image (juce::Image::ARGB, 512, 507, true);
    juce::Graphics g (image);
    g.setColour (juce::Colour (0xff1d1d21));
    g.fillRoundedRectangle (16.0f, 14.0f, 480.0f, 480.0f, 96.0f);
    g.setColour (juce::Colour (0xff464c66));
    g.drawRoundedRectangle (16.0f, 14.0f, 480.0f, 480.0f, 96.0f, 6.0f);
    drawPadGrid (g, { 96.0f, 94.0f, 320.0f, 320.0f }, juce::Colour (0xffe557da), 0x8421);
    return image;
}

struct Store
{
    std::once_flag once;
    juce::MemoryBlock block;
};

PngData dataOf (Store& store, std::function<juce::Image()> draw)
{
    std::call_once (store.once, [&] { store.block = encode (draw()); });
    return { store.block.getData(), (int) store.block.getSize() };
}
} // namespace

PngData getAboutPicture()
{
    static Store store;
    return dataOf (store, drawAboutPicture);
}

PngData getLogo()
{
    static Store store;
    return dataOf (store, drawLogo);
}

PngData getWelcomePicture (int index)
{
    static Store stores[4];
    if (index < 0 || index >= 4)
        return {};
    return dataOf (stores[index], [index] { return drawWelcome (index); });
}
} // namespace kavi::BinaryAssets
