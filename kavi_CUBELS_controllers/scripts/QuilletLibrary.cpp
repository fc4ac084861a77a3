#include "kavi_CUBELS_controllers/scripts/QuilletLibrary.h"

namespace kavi
{
namespace
{
const char* const scalePiece = R"QUILLET(
// ---- Scale: twelve-bit scale masks, bit n set for the note n semitones above the tonic
int Scale_getScaleBitMask (int index)
{
    if (index == 0) return 0xab5;   // major
    if (index == 1) return 0x5ad;   // minor
    if (index == 2) return 0x9ad;   // harmonic minor
    if (index == 3) return 0x4a5;   // pentatonic neutral
    if (index == 4) return 0x295;   // pentatonic major
    if (index == 5) return 0x4a9;   // pentatonic minor
    if (index == 6) return 0x4e9;   // blues
    if (index == 7) return 0x6ad;   // dorian
    if (index == 8) return 0x5ab;   // phrygian
    if (index == 9) return 0xad5;   // lydian
    if (index == 10) return 0x6b5;  // mixolydian
    if (index == 11) return 0x56b;  // locrian
    if (index == 12) return 0x555;  // whole tone
    if (index == 13) return 0xb6d;  // arabic (A)
    if (index == 14) return 0x575;  // arabic (B)
    if (index == 15) return 0x8d1;  // japanese
    if (index == 16) return 0x8b1;  // ryukyu
    if (index == 17) return 0x57b;  // 8-tone spanish
    return 0xfff;                   // chromatic
}

int Scale_getNumNotesInScale (int mask)
{
    int count = 0;
    for (int bit = 0; bit < 12; ++bit)
        if ((mask >> bit) & 1)
            ++count;
    return count;
}

bool Scale_isPartOfScale (int noteRelativeToTonic, int mask)
{
    return ((mask >> mod (noteRelativeToTonic, 12)) & 1) == 1;
}

int Scale_findNthNoteInScale (int n, int mask)
{
    int found = 0;
    for (int bit = 0; bit < 12; ++bit)
    {
        if ((mask >> bit) & 1)
        {
            if (found == n)
                return bit;
            ++found;
        }
    }
    return -1;
}
)QUILLET";

const char* const configIdPiece = R"QUILLET(
// ---- ConfigId: the units' configuration items
// MIDI
int ConfigId_midiStartChannel = 0;
int ConfigId_midiEndChannel = 1;
int ConfigId_midiUseMPE = 2;
int ConfigId_pitchBendRange = 3;
int ConfigId_octave = 4;
int ConfigId_transpose = 5;
int ConfigId_slideCC = 6;
int ConfigId_slideMode = 7;
int ConfigId_octaveTopology = 8;
int ConfigId_midiChannelRange = 9;
int ConfigId_MPEZone = 40;
// Touch
int ConfigId_velocitySensitivity = 10;
int ConfigId_glideSensitivity = 11;
int ConfigId_slideSensitivity = 12;
int ConfigId_pressureSensitivity = 13;
int ConfigId_liftSensitivity = 14;
int ConfigId_fixedVelocity = 15;
int ConfigId_fixedVelocityValue = 16;
int ConfigId_pianoMode = 17;
int ConfigId_glideLockRate = 18;
int ConfigId_glideLockEnable = 19;
// Live
int ConfigId_mode = 20;
int ConfigId_volume = 21;
int ConfigId_scale = 22;
int ConfigId_hideMode = 23;
int ConfigId_chord = 24;
int ConfigId_arpPattern = 25;
int ConfigId_tempo = 26;
int ConfigId_rootKey = 27;
int ConfigId_transposeToKey = 28;
// Tracking
int ConfigId_xTrackingMode = 30;
int ConfigId_yTrackingMode = 31;
int ConfigId_zTrackingMode = 32;
// Graphics
int ConfigId_gammaCorrection = 33;
int ConfigId_globalKeyColour = 34;
int ConfigId_rootKeyColour = 35;
int ConfigId_brightness = 36;
// User items: user0 to user31
int ConfigId_user0 = 64;
int ConfigId_user31 = 95;
)QUILLET";

const char* const clusterSyncPiece = R"QUILLET(
// ---- ClusterSync: keeps configuration items equal across a cluster of joined units
int ClusterSync_width;
int ClusterSync_position;
int ClusterSync_shift;
int ClusterSync_scale;
int ClusterSync_mode;
int ClusterSync_octave;
int ClusterSync_hideMode;
int ClusterSync_transpose;

void ClusterSync_initialise()
{
    for (int item = 0; item <= 24; ++item)
        if (item != ConfigId_octaveTopology && item != ConfigId_midiChannelRange && item != ConfigId_volume)
            setConfigItemState (item, true, true);

    setConfigItemState (ConfigId_xTrackingMode, true, true);
    setConfigItemState (ConfigId_yTrackingMode, true, true);
    setConfigItemState (ConfigId_zTrackingMode, true, true);

    setLocalConfigItemRange (ConfigId_octave, -4, 6);
    setLocalConfigItemRange (ConfigId_slideMode, 0, 2);
    setLocalConfigItemRange (ConfigId_mode, 1, 5);
    setLocalConfigItemRange (ConfigId_scale, 0, 18);
    setLocalConfigItemRange (ConfigId_chord, 0, 14);
    setLocalConfigItemRange (ConfigId_xTrackingMode, 1, 4);
    setLocalConfigItemRange (ConfigId_yTrackingMode, 1, 4);

    ClusterSync_width = -1;
    ClusterSync_position = -1;
    ClusterSync_shift = 0;
}

int ClusterSync_computeShift()
{
    int position = getClusterXpos();
    if (getLocalConfig (ConfigId_mode) < 5)
        return position;
    if (isMasterInCurrentCluster())
        return getColumnOffsetFromLead() / 2;
    return position - getClusterWidth() / 2;
}

void ClusterSync_sendSettingsToCluster()
{
    int count = getNumCubelsInCurrentCluster();
    if (count < 2)
        return;

    bool sender = isMasterCubel();
    if (! isMasterInCurrentCluster())
        sender = getClusterXpos() == 0 && getClusterYpos() == 0;
    if (! sender)
        return;

    for (int i = 0; i < count; ++i)
    {
        int unit = getCubelIdForCubelInCluster (i);
        if (unit == getCubelIDForIndex (0))
            continue;
        for (int item = 3; item <= 23; ++item)
            if (item <= 7 || item >= 10)
                setRemoteConfig (unit, item, getLocalConfig (item));
    }
}

void ClusterSync_sync()
{
    int width = getClusterWidth();
    int position = getClusterXpos();
    int shift = ClusterSync_computeShift();
    bool changed = false;

    if (width != ClusterSync_width || position != ClusterSync_position || shift != ClusterSync_shift)
    {
        ClusterSync_width = width;
        ClusterSync_position = position;
        ClusterSync_shift = shift;
        ClusterSync_sendSettingsToCluster();
        changed = true;
    }

    int scale = getLocalConfig (ConfigId_scale);
    int mode = getLocalConfig (ConfigId_mode);
    int octave = getLocalConfig (ConfigId_octave);
    int hideMode = getLocalConfig (ConfigId_hideMode);
    int transpose = getLocalConfig (ConfigId_transpose);
    if (scale != ClusterSync_scale || mode != ClusterSync_mode || octave != ClusterSync_octave
        || hideMode != ClusterSync_hideMode || transpose != ClusterSync_transpose)
    {
        ClusterSync_scale = scale;
        ClusterSync_mode = mode;
        ClusterSync_octave = octave;
        ClusterSync_hideMode = hideMode;
        ClusterSync_transpose = transpose;
        changed = true;
    }

    if (changed)
        ClusterSync_Overrride_clusterChanged();
}
)QUILLET";

const char* const noteGridBasePiece = R"QUILLET(
// ---- NoteGridBase: a playable grid of pads with MIDI output, glide lock,
// pressure trails and dimming. Heap bytes 0 to 120 belong to it:
//   0  25 x note of each pad          25 16 x pad of each touch (0xff none)
//   41 16 x channel of each touch     57 16 x note of each touch
//   73 16 x velocity of each touch    89 16 x active touches, first played first (0xff ends)
//   105 16 x touch tracked by each channel (0xff none)
int NoteGridBase_size;
float NoteGridBase_padWidth;
float NoteGridBase_padSpacing;
int NoteGridBase_dimLimit;
int NoteGridBase_scaleMask;
int NoteGridBase_colour0;
int NoteGridBase_colour1;
int NoteGridBase_glideChannel;
int NoteGridBase_glideNote;
float NoteGridBase_glideRate;
int NoteGridBase_padColour[25];
int NoteGridBase_padDim[25];
int NoteGridBase_padHold[25];
float NoteGridBase_startX[16];
float NoteGridBase_startY[16];

int NoteGridBase_noteForOffset (int offset, bool hideMode)
{
    if (! hideMode)
        return offset;
    int count = Scale_getNumNotesInScale (NoteGridBase_scaleMask);
    int octaves = offset / count;
    int degree = mod (offset, count);
    if (offset < 0 && degree != 0)
        octaves = octaves - 1;
    return octaves * 12 + Scale_findNthNoteInScale (degree, NoteGridBase_scaleMask);
}

void NoteGridBase_initialisePads (int gridSize, int scaleIndex, int scaleRoot, int octave, int hideMode,
                                  int gridOffset, int rowOffset, int colour0, int colour1)
{
    NoteGridBase_size = gridSize;
    NoteGridBase_padWidth = 15 / gridSize;
    NoteGridBase_padSpacing = 0.0;
    if (gridSize > 1)
        NoteGridBase_padSpacing = (15 - gridSize * NoteGridBase_padWidth) / (gridSize - 1);
    NoteGridBase_padWidth = NoteGridBase_padWidth + NoteGridBase_padSpacing;
    NoteGridBase_dimLimit = 180;
    if (getLocalConfig (ConfigId_gammaCorrection) != 0)
        NoteGridBase_dimLimit = 100;
    NoteGridBase_scaleMask = Scale_getScaleBitMask (scaleIndex);
    NoteGridBase_colour0 = colour0;
    NoteGridBase_colour1 = colour1;
    NoteGridBase_glideChannel = -1;
    NoteGridBase_glideRate = map (float (getLocalConfig (ConfigId_glideLockRate)), 0.0, 127.0, 16.0, 3000.0);

    for (int row = 0; row < gridSize; ++row)
    {
        for (int column = 0; column < gridSize; ++column)
        {
            int pad = row * gridSize + column;
            int offset = gridOffset + column + (gridSize - 1 - row) * rowOffset;
            int relative = NoteGridBase_noteForOffset (offset, hideMode != 0);
            int note = octave * 12 + 48 + scaleRoot + relative;
            if (note < 0)
                note = 0;
            setHeapByte (pad, note);
            NoteGridBase_padDim[pad] = 0;
            NoteGridBase_padHold[pad] = 0;

            int degreeNote = mod (relative, 12);
            if (degreeNote == 0)
                NoteGridBase_padColour[pad] = 0xffffffff;
            else if (! Scale_isPartOfScale (degreeNote, NoteGridBase_scaleMask))
                NoteGridBase_padColour[pad] = 0xff000000;
            else
            {
                int degree = 0;
                for (int bit = 1; bit < degreeNote; ++bit)
                    if (Scale_isPartOfScale (bit, NoteGridBase_scaleMask))
                        ++degree;
                int alpha = 255 * degree / 10;
                NoteGridBase_padColour[pad] = blendARGB (colour0, (colour1 & 0xffffff) | (alpha << 24));
            }

            addPitchCorrectionPad (pad, column * 2.0 / gridSize, row * 2.0 / gridSize, 2.0 / gridSize, 2.0 / gridSize);
        }
    }

    for (int i = 25; i <= 120; ++i)
        setHeapByte (i, 0xff);
}

int NoteGridBase_padAt (float x, float y)
{
    int column = int (x * 0.5 * NoteGridBase_size);
    int row = int (y * 0.5 * NoteGridBase_size);
    column = clamp (0, NoteGridBase_size - 1, column);
    row = clamp (0, NoteGridBase_size - 1, row);
    return row * NoteGridBase_size + column;
}

void NoteGridBase_addActive (int index)
{
    for (int i = 0; i < 16; ++i)
    {
        if (getHeapByte (89 + i) == 0xff)
        {
            setHeapByte (89 + i, index);
            if (i < 15)
                setHeapByte (90 + i, 0xff);
            return;
        }
    }
}

void NoteGridBase_removeActive (int index)
{
    int write = 0;
    for (int i = 0; i < 16; ++i)
    {
        int entry = getHeapByte (89 + i);
        if (entry == 0xff)
            break;
        if (entry != index)
        {
            setHeapByte (89 + write, entry);
            ++write;
        }
    }
    for (int i = write; i < 16; ++i)
        setHeapByte (89 + i, 0xff);
}

int NoteGridBase_previousActive()
{
    int previous = 0xff;
    for (int i = 0; i < 16; ++i)
    {
        int entry = getHeapByte (89 + i);
        if (entry == 0xff)
            break;
        previous = entry;
    }
    return previous;
}

int NoteGridBase_bendFor (int index, float x, float y)
{
    int range = getLocalConfig (ConfigId_pitchBendRange);
    if (range <= 0)
        return 8192;
    float semitones = (x - NoteGridBase_startX[index]) * NoteGridBase_size / 2.1;
    semitones = clamp (-range, range, semitones);
    int bend = 8192 + int (semitones * 8192 / range);
    if (NoteGridBase_size == 5)
        bend = getPitchCorrectionPitchBend (index, bend);
    return clamp (0, 16383, bend);
}

void NoteGridBase_touchStart (int index, float x, float y, float z, float vz)
{
    if (index >= 16)
        return;
    int pad = NoteGridBase_padAt (x, y);
    int note = getHeapByte (pad);
    int velocity = clamp (1, 127, int (vz * 127));
    if (getLocalConfig (ConfigId_fixedVelocity) != 0)
        velocity = getLocalConfig (ConfigId_fixedVelocityValue);
    int pressure = clamp (0, 127, int (z * 127));

    NoteGridBase_startX[index] = x;
    NoteGridBase_startY[index] = y;
    setHeapByte (25 + index, pad);
    setHeapByte (57 + index, note);
    setHeapByte (73 + index, velocity);
    NoteGridBase_padHold[pad] = 1;

    bool glide = getLocalConfig (ConfigId_glideLockEnable) != 0 && NoteGridBase_size > 1 && NoteGridBase_glideChannel >= 0;
    if (glide)
    {
        // The gliding channel moves to the new note instead of a new note-on.
        setHeapByte (41 + index, NoteGridBase_glideChannel);
        setHeapByte (105 + NoteGridBase_glideChannel, index);
        int range = max (1, getLocalConfig (ConfigId_pitchBendRange));
        int bend = 8192 + (note - NoteGridBase_glideNote) * 8192 / range;
        sendPitchBend (NoteGridBase_glideChannel, clamp (0, 16383, bend));
        NoteGridBase_addActive (index);
        return;
    }

    int channel = assignChannel (note);
    setHeapByte (41 + index, channel);
    setHeapByte (105 + channel, index);

    if (getLocalConfig (ConfigId_pitchBendRange) > 0)
        sendPitchBend (channel, 8192);
    if (getLocalConfig (ConfigId_slideSensitivity) != 0)
        sendCC (channel, getLocalConfig (ConfigId_slideCC), int (map (y, 0.0, 2.0, 127.0, 0.0)));
    sendChannelPressure (channel, pressure);
    sendNoteOn (channel, note, velocity);

    if (getLocalConfig (ConfigId_glideLockEnable) != 0 && NoteGridBase_size > 1)
    {
        NoteGridBase_glideChannel = channel;
        NoteGridBase_glideNote = note;
    }
    NoteGridBase_addActive (index);
}

void NoteGridBase_touchMove (int index, float x, float y, float z, float vz)
{
    if (index >= 16)
        return;
    int channel = getHeapByte (41 + index);
    if (channel == 0xff || getHeapByte (105 + channel) != index)
        return;

    sendChannelPressure (channel, clamp (0, 127, int (z * 127)));
    addTouchGlow (0xffffffff, x, y, z);

    if (getLocalConfig (ConfigId_pianoMode) != 0)
    {
        int pad = NoteGridBase_padAt (x, y);
        if (pad != getHeapByte (25 + index))
        {
            int oldNote = getHeapByte (57 + index);
            int newNote = getHeapByte (pad);
            sendNoteOff (channel, oldNote, 64);
            sendNoteOn (channel, newNote, getHeapByte (73 + index));
            setHeapByte (25 + index, pad);
            setHeapByte (57 + index, newNote);
        }
        return;
    }

    if (getLocalConfig (ConfigId_slideSensitivity) != 0)
        sendCC (channel, getLocalConfig (ConfigId_slideCC), int (map (y, 0.0, 2.0, 127.0, 0.0)));
    sendPitchBend (channel, NoteGridBase_bendFor (index, x, y));
}

void NoteGridBase_touchEnd (int index, float x, float y, float z, float vz)
{
    if (index >= 16)
        return;
    int channel = getHeapByte (41 + index);
    int pad = getHeapByte (25 + index);
    if (pad != 0xff && pad < 25)
        NoteGridBase_padHold[pad] = 0;
    NoteGridBase_removeActive (index);

    if (channel != 0xff && channel == NoteGridBase_glideChannel)
    {
        int previous = NoteGridBase_previousActive();
        if (previous != 0xff)
        {
            // Lifting the newest finger glides back to the one before.
            int range = max (1, getLocalConfig (ConfigId_pitchBendRange));
            int bend = 8192 + (getHeapByte (57 + previous) - NoteGridBase_glideNote) * 8192 / range;
            sendPitchBend (channel, clamp (0, 16383, bend));
            setHeapByte (105 + channel, previous);
        }
        else
        {
            sendNoteOff (channel, NoteGridBase_glideNote, clamp (0, 127, int (vz * 127)));
            deassignChannel (NoteGridBase_glideNote, channel);
            setHeapByte (105 + channel, 0xff);
            NoteGridBase_glideChannel = -1;
        }
    }
    else if (channel != 0xff)
    {
        int note = getHeapByte (57 + index);
        sendNoteOff (channel, note, clamp (0, 127, int (vz * 127)));
        deassignChannel (note, channel);
        setHeapByte (105 + channel, 0xff);
    }

    setHeapByte (25 + index, 0xff);
    setHeapByte (41 + index, 0xff);
    setHeapByte (57 + index, 0xff);
    setHeapByte (73 + index, 0xff);
}

void NoteGridBase_paintPad (int pad, int x, int y, int w)
{
    int colour = NoteGridBase_padColour[pad];
    int middle = blendARGB (colour, 0x5C000000);
    int dark = blendARGB (colour, 0xB8000000);
    fillGradientRect (colour, middle, middle, dark, x, y, w, w);

    if (NoteGridBase_padHold[pad] != 0)
    {
        NoteGridBase_padDim[pad] = min (NoteGridBase_dimLimit, NoteGridBase_padDim[pad] + 60);
        fillRect (0x66ffffff, x, y, w, w);
    }
    else if (NoteGridBase_padDim[pad] > 0)
    {
        NoteGridBase_padDim[pad] = max (0, NoteGridBase_padDim[pad] - 24);
        fillRect (NoteGridBase_padDim[pad] << 24, x, y, w, w);
    }
}

void NoteGridBase_paint()
{
    clearDisplay();
    if (NoteGridBase_size == 1)
    {
        fillGradientRect (0xff366CC5, 0xff366CC5, 0xffAA429A, 0xffAA429A, 0, 0, 15, 15);
    }
    else
    {
        int w = int (NoteGridBase_padWidth - NoteGridBase_padSpacing);
        for (int row = 0; row < NoteGridBase_size; ++row)
            for (int column = 0; column < NoteGridBase_size; ++column)
                NoteGridBase_paintPad (row * NoteGridBase_size + column, int (column * NoteGridBase_padWidth),
                                       int (row * NoteGridBase_padWidth), w);
    }
    drawTouchGlows();
    fadeTouchGlows();
}
)QUILLET";
} // namespace

const juce::String& QuilletLibrary::getPiece (Include include)
{
    static const juce::String scale (scalePiece), configId (configIdPiece), clusterSync (clusterSyncPiece), noteGridBase (noteGridBasePiece);
    switch (include)
    {
        case Include::Scale: return scale;
        case Include::ConfigId: return configId;
        case Include::ClusterSync: return clusterSync;
        case Include::NoteGridBase: return noteGridBase;
    }
    return scale;
}

void QuilletLibrary::addIncludes (juce::String& text, std::unordered_set<Include> includes)
{
    const auto requested = includes;
    for (auto include : requested)
    {
        if (include == Include::NoteGridBase)
        {
            includes.insert (Include::Scale);
            includes.insert (Include::ConfigId);
        }
        else if (include == Include::ClusterSync)
        {
            includes.insert (Include::ConfigId);
        }
    }

    // Each piece after the pieces it needs, whatever the set's order.
    for (auto include : { Include::Scale, Include::ConfigId, Include::ClusterSync, Include::NoteGridBase })
        if (includes.count (include) > 0)
            text << getPiece (include);
}
} // namespace kavi
