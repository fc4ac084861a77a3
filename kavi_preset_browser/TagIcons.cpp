// The sound-tag icons of the browser: small filled drawings on a 24-unit grid.

#include "kavi_preset_browser/FilterTagData.h"

#include "kavi_gui/Icons.h"

namespace kavi
{
namespace
{
/** The filled outline of a line drawing. */
juce::Path outline (const juce::Path& lines, float width = 2.0f) { return gui::Icons::Drawing::outline (lines, width); }

using gui::Icons::Drawing::line;

juce::Path ring (float cx, float cy, float r, float width = 2.0f)
{
    juce::Path p;
    p.addEllipse (cx - r, cy - r, 2 * r, 2 * r);
    return outline (p, width);
}

juce::Path dot (float cx, float cy, float r)
{
    juce::Path p;
    p.addEllipse (cx - r, cy - r, 2 * r, 2 * r);
    return p;
}

juce::Path note (float x, float y)
{
    juce::Path p = dot (x, y, 2.5f);
    p.addPath (outline (line (x + 2.2f, y, x + 2.2f, y - 9.0f), 1.6f));
    return p;
}
} // namespace

juce::Path getAcousticIcon()
{
    juce::Path body;
    body.addEllipse (5.0f, 11.0f, 12.0f, 11.0f);
    body.addEllipse (7.0f, 5.0f, 8.0f, 8.0f);
    auto p = outline (body);
    p.addPath (dot (11.0f, 15.0f, 2.0f));
    p.addPath (outline (line (14.0f, 8.0f, 21.0f, 1.5f), 2.0f));
    return p;
}

juce::Path getAnalogIcon()
{
    juce::Path wave;
    wave.startNewSubPath (2.0f, 12.0f);
    wave.cubicTo (5.0f, 2.0f, 9.0f, 2.0f, 12.0f, 12.0f);
    wave.cubicTo (15.0f, 22.0f, 19.0f, 22.0f, 22.0f, 12.0f);
    return outline (wave);
}

juce::Path getArpeggiatedIcon()
{
    juce::Path p;
    for (int i = 0; i < 4; ++i)
        p.addRoundedRectangle (2.0f + (float) i * 5.5f, 16.0f - (float) i * 4.0f, 4.0f, 4.0f, 1.0f);
    p.addPath (outline (line (3.0f, 22.0f, 21.0f, 22.0f), 1.5f));
    return p;
}

juce::Path getBassIcon()
{
    juce::Path clef;
    clef.startNewSubPath (4.0f, 9.0f);
    clef.cubicTo (4.0f, 3.0f, 15.0f, 2.0f, 15.0f, 9.0f);
    clef.cubicTo (15.0f, 15.0f, 9.0f, 19.0f, 4.0f, 21.0f);
    auto p = outline (clef, 2.2f);
    p.addPath (dot (5.5f, 9.0f, 2.2f));
    p.addPath (dot (19.5f, 7.0f, 1.4f));
    p.addPath (dot (19.5f, 12.0f, 1.4f));
    return p;
}

juce::Path getBellsIcon()
{
    juce::Path bell;
    bell.startNewSubPath (4.0f, 18.0f);
    bell.lineTo (6.0f, 16.0f);
    bell.cubicTo (6.0f, 8.0f, 7.0f, 4.0f, 12.0f, 4.0f);
    bell.cubicTo (17.0f, 4.0f, 18.0f, 8.0f, 18.0f, 16.0f);
    bell.lineTo (20.0f, 18.0f);
    bell.closeSubPath();
    auto p = outline (bell);
    p.addPath (dot (12.0f, 20.5f, 2.0f));
    return p;
}

juce::Path getBrassIcon()
{
    juce::Path horn;
    horn.startNewSubPath (2.0f, 11.0f);
    horn.lineTo (13.0f, 11.0f);
    horn.lineTo (21.0f, 5.0f);
    horn.lineTo (21.0f, 19.0f);
    horn.lineTo (13.0f, 13.0f);
    horn.lineTo (2.0f, 13.0f);
    horn.closeSubPath();
    auto p = outline (horn, 1.8f);
    p.addPath (outline (line (7.0f, 13.0f, 7.0f, 17.0f), 1.8f));
    p.addPath (outline (line (10.0f, 13.0f, 10.0f, 17.0f), 1.8f));
    return p;
}

juce::Path getChordIcon()
{
    juce::Path p;
    for (int i = 0; i < 3; ++i)
        p.addEllipse (8.0f, 3.5f + (float) i * 6.5f, 8.0f, 5.0f);
    p.addPath (outline (line (17.0f, 19.0f, 17.0f, 2.0f), 1.6f));
    return p;
}

juce::Path getDigitalIcon()
{
    juce::Path wave;
    wave.startNewSubPath (2.0f, 18.0f);
    wave.lineTo (6.0f, 18.0f);
    wave.lineTo (6.0f, 6.0f);
    wave.lineTo (12.0f, 6.0f);
    wave.lineTo (12.0f, 18.0f);
    wave.lineTo (18.0f, 18.0f);
    wave.lineTo (18.0f, 6.0f);
    wave.lineTo (22.0f, 6.0f);
    return outline (wave);
}

juce::Path getEffectIcon()
{
    juce::Path star;
    star.addStar ({ 12.0f, 12.0f }, 5, 4.0f, 10.0f);
    auto p = outline (star, 1.8f);
    p.addPath (dot (12.0f, 12.0f, 2.0f));
    return p;
}

juce::Path getElectricIcon()
{
    juce::Path bolt;
    bolt.startNewSubPath (14.0f, 1.0f);
    bolt.lineTo (5.0f, 14.0f);
    bolt.lineTo (11.0f, 14.0f);
    bolt.lineTo (9.0f, 23.0f);
    bolt.lineTo (19.0f, 9.0f);
    bolt.lineTo (13.0f, 9.0f);
    bolt.closeSubPath();
    return bolt;
}

juce::Path getElecPianoIcon()
{
    juce::Path frame;
    frame.addRoundedRectangle (2.0f, 6.0f, 20.0f, 12.0f, 2.0f);
    auto p = outline (frame, 1.6f);
    for (int i = 0; i < 3; ++i)
        p.addRectangle (6.0f + (float) i * 5.0f, 6.0f, 2.5f, 7.0f);
    p.addPath (outline (line (4.0f, 21.0f, 8.0f, 21.0f), 1.6f));
    p.addPath (outline (line (16.0f, 21.0f, 20.0f, 21.0f), 1.6f));
    return p;
}

juce::Path getGrooveIcon()
{
    juce::Path p;
    const float heights[] = { 10.0f, 16.0f, 8.0f, 18.0f, 12.0f };
    for (int i = 0; i < 5; ++i)
        p.addRoundedRectangle (2.5f + (float) i * 4.0f, 21.0f - heights[i], 3.0f, heights[i], 1.2f);
    return p;
}

juce::Path getHybridIcon()
{
    juce::Path half;
    half.startNewSubPath (2.0f, 12.0f);
    half.cubicTo (4.0f, 4.0f, 8.0f, 4.0f, 11.0f, 12.0f);
    auto p = outline (half);
    juce::Path step;
    step.startNewSubPath (11.0f, 12.0f);
    step.lineTo (11.0f, 18.0f);
    step.lineTo (17.0f, 18.0f);
    step.lineTo (17.0f, 6.0f);
    step.lineTo (22.0f, 6.0f);
    p.addPath (outline (step));
    return p;
}

juce::Path getKeysIcon()
{
    juce::Path p;
    for (int i = 0; i < 4; ++i)
        p.addRoundedRectangle (2.0f + (float) i * 5.2f, 4.0f, 4.2f, 16.0f, 1.0f);
    return p;
}

juce::Path getLeadIcon()
{
    juce::Path wave;
    wave.startNewSubPath (2.0f, 18.0f);
    wave.lineTo (8.0f, 6.0f);
    wave.lineTo (8.0f, 18.0f);
    wave.lineTo (14.0f, 6.0f);
    wave.lineTo (14.0f, 18.0f);
    wave.lineTo (20.0f, 6.0f);
    wave.lineTo (20.0f, 18.0f);
    return outline (wave, 1.8f);
}

juce::Path getLoopIcon()
{
    juce::Path arc;
    arc.addCentredArc (12.0f, 12.0f, 8.0f, 8.0f, 0.0f, 0.6f, juce::MathConstants<float>::twoPi - 0.2f, true);
    auto p = outline (arc, 2.2f);
    p.addTriangle (9.0f, 0.5f, 15.0f, 4.0f, 9.0f, 7.5f);
    return p;
}

juce::Path getMalletIcon()
{
    auto p = dot (16.0f, 7.0f, 5.0f);
    p.addPath (outline (line (13.0f, 10.0f, 3.0f, 21.0f), 2.2f));
    return p;
}

juce::Path getPadIcon()
{
    juce::Path cloud;
    cloud.addEllipse (3.0f, 10.0f, 8.0f, 8.0f);
    cloud.addEllipse (8.0f, 6.0f, 10.0f, 10.0f);
    cloud.addEllipse (14.0f, 10.0f, 7.0f, 7.0f);
    cloud.addRectangle (7.0f, 13.0f, 10.0f, 5.0f);
    cloud.setUsingNonZeroWinding (true);
    return cloud;
}

juce::Path getPercussionIcon()
{
    juce::Path drum;
    drum.addEllipse (3.0f, 7.0f, 18.0f, 6.0f);
    drum.startNewSubPath (3.0f, 10.0f);
    drum.lineTo (3.0f, 18.0f);
    drum.cubicTo (3.0f, 22.0f, 21.0f, 22.0f, 21.0f, 18.0f);
    drum.lineTo (21.0f, 10.0f);
    auto p = outline (drum, 1.6f);
    p.addPath (outline (line (6.0f, 2.0f, 11.0f, 9.0f), 1.6f));
    p.addPath (outline (line (18.0f, 2.0f, 13.0f, 9.0f), 1.6f));
    return p;
}

juce::Path getPluckIcon()
{
    juce::Path env;
    env.startNewSubPath (2.0f, 20.0f);
    env.lineTo (5.0f, 4.0f);
    env.cubicTo (8.0f, 16.0f, 14.0f, 19.0f, 22.0f, 20.0f);
    return outline (env);
}

juce::Path getOrchestralIcon()
{
    juce::Path baton = outline (line (3.0f, 21.0f, 19.0f, 5.0f), 1.6f);
    baton.addPath (dot (4.0f, 20.0f, 2.2f));
    juce::Path swirl;
    swirl.addCentredArc (14.0f, 14.0f, 7.0f, 7.0f, 0.0f, -0.5f, 1.8f, true);
    baton.addPath (outline (swirl, 1.4f));
    return baton;
}

juce::Path getOrganIcon()
{
    juce::Path p;
    const float heights[] = { 10.0f, 14.0f, 18.0f, 14.0f, 10.0f };
    for (int i = 0; i < 5; ++i)
    {
        const float x = 2.5f + (float) i * 4.0f;
        p.addRectangle (x, 22.0f - heights[i], 3.0f, heights[i]);
        p.addTriangle (x, 22.0f - heights[i], x + 3.0f, 22.0f - heights[i], x + 1.5f, 20.0f - heights[i]);
    }
    return p;
}

juce::Path getSequenceIcon()
{
    juce::Path p;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            if ((row + col) % 2 == 0)
                p.addRoundedRectangle (2.0f + (float) col * 5.2f, 4.0f + (float) row * 5.8f, 4.0f, 4.0f, 0.8f);
            else
                p.addPath (outline ([&] {
                    juce::Path r;
                    r.addRoundedRectangle (2.5f + (float) col * 5.2f, 4.5f + (float) row * 5.8f, 3.0f, 3.0f, 0.6f);
                    return r;
                }(), 1.0f));
    return p;
}

juce::Path getStringsIcon()
{
    juce::Path body;
    body.startNewSubPath (12.0f, 2.0f);
    body.cubicTo (7.0f, 2.0f, 9.0f, 9.0f, 6.0f, 12.0f);
    body.cubicTo (3.0f, 16.0f, 6.0f, 22.0f, 12.0f, 22.0f);
    body.cubicTo (18.0f, 22.0f, 21.0f, 16.0f, 18.0f, 12.0f);
    body.cubicTo (15.0f, 9.0f, 17.0f, 2.0f, 12.0f, 2.0f);
    auto p = outline (body, 1.6f);
    p.addPath (outline (line (11.0f, 5.0f, 11.0f, 19.0f), 0.8f));
    p.addPath (outline (line (13.0f, 5.0f, 13.0f, 19.0f), 0.8f));
    return p;
}

juce::Path getSynthIcon()
{
    juce::Path frame;
    frame.addRoundedRectangle (2.0f, 5.0f, 20.0f, 14.0f, 2.0f);
    auto p = outline (frame, 1.6f);
    for (int i = 0; i < 3; ++i)
        p.addPath (dot (7.0f + (float) i * 5.0f, 10.0f, 1.6f));
    p.addRectangle (5.0f, 14.0f, 14.0f, 2.0f);
    return p;
}

juce::Path getTextureIcon()
{
    juce::Path p;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            p.addPath (dot (4.0f + (float) col * 5.3f + (row % 2) * 1.5f, 4.0f + (float) row * 5.3f,
                            0.8f + 0.8f * (float) ((row * 3 + col) % 3)));
    return p;
}

juce::Path getUnisonIcon()
{
    juce::Path p;
    for (int i = 0; i < 3; ++i)
    {
        juce::Path wave;
        const float dy = (float) i * 1.8f - 1.8f;
        wave.startNewSubPath (2.0f, 12.0f + dy);
        wave.cubicTo (6.0f + (float) i, 4.0f + dy, 10.0f + (float) i, 4.0f + dy, 12.0f, 12.0f + dy);
        wave.cubicTo (14.0f + (float) i, 20.0f + dy, 18.0f + (float) i, 20.0f + dy, 22.0f, 12.0f + dy);
        p.addPath (outline (wave, 1.2f));
    }
    return p;
}

juce::Path getVocalIcon()
{
    juce::Path mic;
    mic.addRoundedRectangle (8.5f, 2.0f, 7.0f, 12.0f, 3.5f);
    juce::Path stand;
    stand.startNewSubPath (5.0f, 10.0f);
    stand.cubicTo (5.0f, 19.0f, 19.0f, 19.0f, 19.0f, 10.0f);
    stand.startNewSubPath (12.0f, 17.0f);
    stand.lineTo (12.0f, 22.0f);
    mic.addPath (outline (stand, 1.6f));
    return mic;
}

juce::Path getWoodwindIcon()
{
    juce::Path tube = outline (line (3.0f, 21.0f, 21.0f, 3.0f), 3.2f);
    for (int i = 0; i < 4; ++i)
    {
        const float t = 0.3f + (float) i * 0.13f;
        tube.addPath (ring (3.0f + 18.0f * t + 1.8f, 21.0f - 18.0f * t + 1.8f, 1.0f, 0.8f));
    }
    tube.addPath (note (6.0f, 9.0f));
    return tube;
}
} // namespace kavi
