#include "kavi_gui/Icons.h"

#include <cmath>

namespace kavi::gui::Icons
{
juce::Path Drawing::outline (const juce::Path& p, float thickness)
{
    juce::Path result;
    juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (result, p);
    result.setUsingNonZeroWinding (true);
    return result;
}

juce::Path Drawing::line (float x1, float y1, float x2, float y2)
{
    juce::Path p;
    p.startNewSubPath (x1, y1);
    p.lineTo (x2, y2);
    return p;
}

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

Icon filled (juce::Path p)
{
    Icon icon;
    icon.path = std::move (p);
    icon.stroke = false;
    icon.placement = juce::RectanglePlacement (juce::RectanglePlacement::centred);
    icon.verticalOffset = 0.0f;
    return icon;
}

using Drawing::line;
using Drawing::outline;

void addPath (juce::Path& to, const juce::Path& p) { to.addPath (p); }

/** The chevron pointing left, tip at (-63, 71). */
juce::Path leftArrowPath()
{
    juce::Path p;
    p.setUsingNonZeroWinding (true);
    p.startNewSubPath (-49.8f, 58.2f);
    p.cubicTo (-49.1f, 58.2f, -48.6f, 58.8f, -48.6f, 59.5f);
    p.cubicTo (-48.6f, 59.8f, -48.7f, 60.1f, -49.0f, 60.4f);
    p.lineTo (-59.5f, 71.0f);
    p.lineTo (-48.9f, 81.6f);
    p.cubicTo (-48.4f, 82.1f, -48.4f, 82.9f, -48.9f, 83.4f);
    p.cubicTo (-49.4f, 83.9f, -50.2f, 83.9f, -50.7f, 83.4f);
    p.lineTo (-63.0f, 71.0f);
    p.lineTo (-50.6f, 58.6f);
    p.cubicTo (-50.4f, 58.4f, -50.1f, 58.2f, -49.8f, 58.2f);
    p.closeSubPath();
    return p;
}

juce::Path rotatedArrow (float angle)
{
    auto p = leftArrowPath();
    const auto c = p.getBounds().getCentre();
    p.applyTransform (juce::AffineTransform::rotation (angle, c.x, c.y));
    return p;
}

juce::Path crossPath (float size, float thickness)
{
    juce::Path p;
    addPath (p, outline (line (0, 0, size, size), thickness));
    addPath (p, outline (line (size, 0, 0, size), thickness));
    return p;
}

juce::Path ring (float cx, float cy, float r, float thickness)
{
    juce::Path c;
    c.addEllipse (cx - r, cy - r, 2 * r, 2 * r);
    return outline (c, thickness);
}

juce::Path gear (float cx, float cy, float outer, float inner, int teeth)
{
    juce::Path p;
    p.setUsingNonZeroWinding (false);
    for (int i = 0; i < teeth * 2; ++i)
    {
        const float a0 = (float) i * pi / (float) teeth;
        const float r = (i % 2 == 0) ? outer : inner;
        const float a1 = a0 + pi / (float) teeth;
        const juce::Point<float> p0 (cx + r * std::sin (a0), cy - r * std::cos (a0));
        const juce::Point<float> p1 (cx + r * std::sin (a1), cy - r * std::cos (a1));
        if (i == 0)
            p.startNewSubPath (p0);
        else
            p.lineTo (p0);
        p.lineTo (p1);
    }
    p.closeSubPath();
    p.addEllipse (cx - inner * 0.45f, cy - inner * 0.45f, inner * 0.9f, inner * 0.9f);
    return p;
}

juce::Path drumShell (float w, float h)
{
    juce::Path p;
    addPath (p, ring (w / 2, h * 0.25f, w / 2, 1.5f));
    juce::Path body;
    body.startNewSubPath (0, h * 0.25f);
    body.lineTo (0, h * 0.8f);
    body.quadraticTo (w / 2, h * 1.1f, w, h * 0.8f);
    body.lineTo (w, h * 0.25f);
    addPath (p, outline (body, 1.5f));
    return p;
}
} // namespace

Icon getLeftArrowIcon()  { return filled (leftArrowPath()); }
Icon getRightArrowIcon() { return filled (rotatedArrow (pi)); }
Icon getUpArrowIcon()    { return filled (rotatedArrow (pi / 2)); }
Icon getDownArrowIcon()  { return filled (rotatedArrow (3 * pi / 2)); }

Icon getCloseIcon() { return filled (crossPath (10, 2)); }
Icon getCrossIcon() { return filled (crossPath (10, 2.5f)); }

Icon getCheckIcon()
{
    juce::Path p;
    p.startNewSubPath (0, 6);
    p.lineTo (4, 10);
    p.lineTo (12, 1);
    return filled (outline (p, 2.5f));
}

Icon getMagnifyingGlassIcon()
{
    juce::Path p = ring (6, 6, 5, 2);
    addPath (p, outline (line (9.5f, 9.5f, 14, 14), 2.5f));
    return filled (p);
}

Icon getDeviceSettingsIcon()
{
    juce::Path p;
    juce::Path box;
    box.addRoundedRectangle (0, 2, 16, 10, 2);
    addPath (p, outline (box, 1.5f));
    addPath (p, gear (12, 12, 5, 3.5f, 6));
    return filled (p);
}

Icon getLeftArrowWithLineIcon()
{
    juce::Path p = outline (line (2, 8, 16, 8), 2);
    juce::Path head;
    head.startNewSubPath (7, 2);
    head.lineTo (1, 8);
    head.lineTo (7, 14);
    addPath (p, outline (head, 2));
    return filled (p);
}

Icon getSupportIcon()
{
    juce::Path p = ring (8, 8, 7, 1.5f);
    juce::Path q;
    q.startNewSubPath (5.5f, 6);
    q.cubicTo (5.5f, 3, 10.5f, 3, 10.5f, 6);
    q.cubicTo (10.5f, 8, 8, 8, 8, 10);
    addPath (p, outline (q, 1.5f));
    p.addEllipse (7.1f, 11.5f, 1.8f, 1.8f);
    return filled (p);
}

Icon getStoreIcon()
{
    juce::Path bag;
    bag.addRoundedRectangle (1, 5, 14, 11, 1.5f);
    juce::Path p = outline (bag, 1.5f);
    juce::Path handle;
    handle.startNewSubPath (5, 7);
    handle.lineTo (5, 4);
    handle.cubicTo (5, 0, 11, 0, 11, 4);
    handle.lineTo (11, 7);
    addPath (p, outline (handle, 1.5f));
    return filled (p);
}

Icon getHeartIcon()
{
    juce::Path p;
    p.startNewSubPath (8, 15);
    p.cubicTo (-4, 7, 2, -2, 8, 3.5f);
    p.cubicTo (14, -2, 20, 7, 8, 15);
    p.closeSubPath();
    return filled (p);
}

Icon getMusicalNoteIcon()
{
    juce::Path p;
    p.addEllipse (0, 11, 6, 4.5f);
    p.addRectangle (4.6f, 1, 1.4f, 12);
    juce::Path flag;
    flag.startNewSubPath (5.5f, 1);
    flag.quadraticTo (11, 3, 10, 8);
    addPath (p, outline (flag, 1.4f));
    return filled (p);
}

Icon getDiceIcon()
{
    juce::Path p;
    juce::Path box;
    box.addRoundedRectangle (0, 0, 16, 16, 3);
    addPath (p, outline (box, 1.5f));
    for (auto pt : { juce::Point<float> (4.5f, 4.5f), { 11.5f, 4.5f }, { 8, 8 }, { 4.5f, 11.5f }, { 11.5f, 11.5f } })
        p.addEllipse (pt.x - 1.3f, pt.y - 1.3f, 2.6f, 2.6f);
    return filled (p);
}

Icon getLockedIcon()
{
    juce::Path p;
    p.addRoundedRectangle (1, 7, 12, 9, 1.5f);
    juce::Path shackle;
    shackle.startNewSubPath (3.5f, 7);
    shackle.lineTo (3.5f, 4.5f);
    shackle.cubicTo (3.5f, -0.5f, 10.5f, -0.5f, 10.5f, 4.5f);
    shackle.lineTo (10.5f, 7);
    addPath (p, outline (shackle, 1.8f));
    return filled (p);
}

Icon getPowerIcon()
{
    juce::Path arc;
    arc.addCentredArc (8, 9, 6.5f, 6.5f, 0, 0.2f * pi, 1.8f * pi, true);
    juce::Path p = outline (arc, 2);
    addPath (p, outline (line (8, 0.5f, 8, 8), 2));
    return filled (p);
}

Icon getKaviIcon()
{
    // The maker's mark: a bold K in a ring.
    juce::Path p = ring (8, 8, 7.2f, 1.6f);
    addPath (p, outline (line (5.5f, 3.5f, 5.5f, 12.5f), 2));
    juce::Path k;
    k.startNewSubPath (11, 3.5f);
    k.lineTo (6, 8);
    k.lineTo (11, 12.5f);
    addPath (p, outline (k, 2));
    return filled (p);
}

Icon getMidiPanicIcon()
{
    juce::Path p;
    p.addTriangle (8, 0.5f, 15.5f, 15, 0.5f, 15);
    juce::Path mark;
    mark.addRectangle (7.2f, 5, 1.6f, 6);
    mark.addEllipse (7.1f, 12, 1.8f, 1.8f);
    p.addPath (mark);
    p.setUsingNonZeroWinding (false);
    return filled (p);
}

Icon getCogIcon() { return filled (gear (8, 8, 8, 6, 8)); }

Icon getUndoIcon()
{
    juce::Path arc;
    arc.startNewSubPath (3, 7);
    arc.cubicTo (6, 2, 15, 3, 14, 10);
    arc.cubicTo (13.5f, 13, 11, 14.5f, 8, 14.5f);
    juce::Path p = outline (arc, 1.8f);
    p.addTriangle (0, 3, 6.5f, 4.5f, 1.5f, 9.5f);
    return filled (p);
}

Icon getRedoIcon()
{
    auto icon = getUndoIcon();
    const auto b = icon.path.getBounds();
    icon.path.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f, b.getCentreX(), b.getCentreY()));
    return icon;
}

Icon getDrumsIcon()
{
    juce::Path p = drumShell (16, 10);
    p.applyTransform (juce::AffineTransform::translation (0, 6));
    addPath (p, outline (line (3, 0, 7, 7), 1.4f));
    addPath (p, outline (line (13, 0, 9, 7), 1.4f));
    return filled (p);
}

Icon getPianoIcon()
{
    juce::Path p;
    juce::Path frame;
    frame.addRoundedRectangle (0, 0, 17, 14, 1.5f);
    addPath (p, outline (frame, 1.4f));
    for (float x : { 3.0f, 7.5f, 12.0f })
        p.addRectangle (x, 0, 2.2f, 8);
    for (float x : { 5.6f, 11.3f })
        p.addRectangle (x, 8, 0.9f, 6);
    return filled (p);
}

Icon getVolumeIcon()
{
    juce::Path p;
    p.startNewSubPath (0, 5);
    p.lineTo (3.5f, 5);
    p.lineTo (8, 1);
    p.lineTo (8, 15);
    p.lineTo (3.5f, 11);
    p.lineTo (0, 11);
    p.closeSubPath();
    juce::Path wave1, wave2;
    wave1.addCentredArc (8, 8, 3.5f, 3.5f, 0, 0.25f * pi, 0.75f * pi, true);
    wave2.addCentredArc (8, 8, 6.5f, 6.5f, 0, 0.22f * pi, 0.78f * pi, true);
    addPath (p, outline (wave1, 1.5f));
    addPath (p, outline (wave2, 1.5f));
    return filled (p);
}

Icon getVodivIcon()
{
    // Effect rack: three stacked slots.
    juce::Path p;
    for (int i = 0; i < 3; ++i)
        p.addRoundedRectangle (0, (float) i * 5.5f, 16, 4, 1.2f);
    return filled (p);
}

Icon getPelloranIcon()
{
    // A grid controller: four by four pads.
    juce::Path p;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            p.addRoundedRectangle ((float) c * 4.2f, (float) r * 4.2f, 3.4f, 3.4f, 0.8f);
    return filled (p);
}

Icon getHeadphonesIcon()
{
    juce::Path band;
    band.addCentredArc (8, 9, 7, 7, 0, -0.5f * pi, 0.5f * pi, true);
    juce::Path p = outline (band, 1.6f);
    p.addRoundedRectangle (0, 9, 4, 7, 1.2f);
    p.addRoundedRectangle (12, 9, 4, 7, 1.2f);
    return filled (p);
}

namespace
{
Icon midiIcon (int pins)
{
    // A DIN socket: the ring, its pins on an arc over the upper half, and the key notch.
    juce::Path p = ring (8, 8, 7.2f, 1.5f);
    for (int i = 0; i < pins; ++i)
    {
        const float angle = pi + (float) i * pi / (float) (pins - 1);   // from nine o'clock over the top to three
        const float x = 8 + 4.2f * std::cos (angle), y = 8 + 4.2f * std::sin (angle) * 0.8f;
        p.addEllipse (x - 1.1f, y - 1.1f, 2.2f, 2.2f);
    }
    p.addRoundedRectangle (6.5f, 12, 3, 1.6f, 0.6f);
    return filled (p);
}
} // namespace

Icon getMidiIcon2D() { return midiIcon (3); }
Icon getMidiIcon5D() { return midiIcon (5); }

namespace DrumParts
{
Icon getTomIcon()
{
    return filled (drumShell (16, 14));
}

Icon getPercIcon()
{
    juce::Path p;
    p.addEllipse (2, 0, 12, 6);
    juce::Path body;
    body.startNewSubPath (3, 4);
    body.lineTo (6, 16);
    body.lineTo (10, 16);
    body.lineTo (13, 4);
    addPath (p, outline (body, 1.5f));
    return filled (p);
}

Icon getCymbalIcon()
{
    juce::Path p;
    p.addEllipse (0, 3, 18, 4);
    p.addEllipse (7.5f, 1.5f, 3, 2.5f);
    addPath (p, outline (line (9, 6, 9, 16), 1.4f));
    return filled (p);
}

Icon getHiHatIcon()
{
    juce::Path p;
    p.addEllipse (0, 2, 18, 3);
    p.addEllipse (0, 5.5f, 18, 3);
    addPath (p, outline (line (9, 0, 9, 16), 1.4f));
    return filled (p);
}

Icon getKickIcon()
{
    juce::Path p = ring (8, 8, 7, 1.6f);
    p.addEllipse (5, 5, 6, 6);
    return filled (p);
}

Icon getFxIcon()
{
    juce::Path p;
    for (int i = 0; i < 8; ++i)
    {
        const float a = (float) i * pi / 4.0f;
        addPath (p, outline (line (8 + 2.5f * std::cos (a), 8 + 2.5f * std::sin (a),
                                   8 + 7.5f * std::cos (a), 8 + 7.5f * std::sin (a)), 1.4f));
    }
    p.addEllipse (6.5f, 6.5f, 3, 3);
    return filled (p);
}

Icon getSnareIcon()
{
    juce::Path p = drumShell (16, 10);
    addPath (p, outline (line (2, 12, 14, 12), 0.8f));
    return filled (p);
}
} // namespace DrumParts
} // namespace kavi::gui::Icons
