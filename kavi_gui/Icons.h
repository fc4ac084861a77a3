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
} // namespace kavi::gui::Icons
