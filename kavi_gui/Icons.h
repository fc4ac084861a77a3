#pragma once

#include "kavi_gui/Theme.h"

namespace kavi::gui::Icons
{
Icon getLeftArrowIcon();
Icon getRightArrowIcon();
Icon getUpArrowIcon();
Icon getDownArrowIcon();

Icon getCloseIcon();
Icon getMagnifyingGlassIcon();
Icon getDeviceSettingsIcon();
Icon getLeftArrowWithLineIcon();
Icon getSupportIcon();
Icon getStoreIcon();
Icon getHeartIcon();
Icon getMusicalNoteIcon();
Icon getDiceIcon();
Icon getLockedIcon();
Icon getPowerIcon();
Icon getKaviIcon();
Icon getMidiPanicIcon();
Icon getCogIcon();
Icon getCrossIcon();
Icon getCheckIcon();
Icon getUndoIcon();
Icon getRedoIcon();
Icon getDrumsIcon();
Icon getPianoIcon();
Icon getVolumeIcon();
Icon getVodivIcon();
Icon getPelloranIcon();
Icon getHeadphonesIcon();
Icon getMidiIcon2D();
Icon getMidiIcon5D();

namespace DrumParts
{
Icon getTomIcon();
Icon getPercIcon();
Icon getCymbalIcon();
Icon getHiHatIcon();
Icon getKickIcon();
Icon getFxIcon();
Icon getSnareIcon();
} // namespace DrumParts

/** Drawing helpers for icons made of lines. */
namespace Drawing
{
    /** The outline of a stroked shape (round joints and ends), so that the
        icon can be filled. */
    juce::Path outline (const juce::Path& p, float thickness);
    /** A single line segment. */
    juce::Path line (float x1, float y1, float x2, float y2);
} // namespace Drawing
} // namespace kavi::gui::Icons
