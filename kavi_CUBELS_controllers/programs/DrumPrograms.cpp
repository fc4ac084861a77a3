#include "kavi_CUBELS_controllers/programs/DrumPrograms.h"

#include "kavi_CUBELS_controllers/programs/PadColours.h"

namespace kavi
{
//==============================================================================
PelloranGridProgram::PelloranGridProgram (KHWDClient& c,
                                          KeyboardState& keyboardState,
                                          MPEConfigurationState& mpeState,
                                          params::Global& globalParameters,
                                          CubelsAssignmentState& assignmentState,
                                          unsigned long long unitUid,
                                          bool shouldConfigureAfterUpload)
    : BaseProgram (c, unitUid),
      cycleButtonManager (assignmentState, unitUid),
      synchroniser (c, keyboardState, mpeState, globalParameters, unitUid, CubelOstrelConfigSynchroniser::Type::grid),
      configureAfterUpload (shouldConfigureAfterUpload)
{
}

void PelloranGridProgram::configure()
{
    if (configured)
        return;

    synchroniser.becomeReady();
    configured = true;
}

void PelloranGridProgram::onScriptUploaded()
{
    configure();
}

void PelloranGridProgram::onReceivedFullConfig (const std::vector<ConfigMetaData>&)
{
    if (! configureAfterUpload)
        configure();
}

void PelloranGridProgram::onControlButtonChanged (const KHWDProtocol::ControlCubelEvent& event)
{
    cycleButtonManager.processEvent (event.uid, getControlButtonIndex (event), event.pressed);
}

//==============================================================================
DrumGridProgram::DrumGridProgram (KHWDClient& c,
                                  KeyboardState& keyboardState,
                                  MPEConfigurationState& mpeState,
                                  params::Global& globalParameters,
                                  CubelsAssignmentState& assignmentState,
                                  DrumPad::State& pads,
                                  Analytics&,
                                  unsigned long long unitUid,
                                  bool shouldConfigureAfterUpload)
    : PelloranGridProgram (c, keyboardState, mpeState, globalParameters, assignmentState, unitUid, shouldConfigureAfterUpload),
      padState (pads)
{
    selectedPadConnection = padState.onSelectedPadChanged.connect ([this] { triggerAsyncUpdate(); });
    padPresetConnection = padState.onPadPresetChanged.connect ([this] (int, const Preset&) { triggerAsyncUpdate(); });
    ScriptLoader::load (uid, client, "KelvaneDrumGridScript", getQuilletProgram());
}

juce::String DrumGridProgram::getQuilletProgram()
{
    static const juce::String heapSizeText (heapSize);
    static const juce::String coloursOffsetText (coloursOffset);

    juce::String text;
    QuilletLibrary::addIncludes (text, { QuilletLibrary::Include::NoteGridBase });

    text << "\n#heap: " << heapSizeText << "\n\n"
         << "const int coloursOffset = " << coloursOffsetText << ";\n"
         << R"QUILLET(
int readHeapInt (int byteOffset)
{
    return getHeapBits (byteOffset * 8, 32);
}

void initialise()
{
    // Enable gamma correction if supported on hardware
    setLocalConfig (33, 1);
    // 4 x 4 chromatic pads from note 36, one row up is four semitones
    NoteGridBase_initialisePads (4, 18, 0, -1, false, 0, 4, 0, 0);
}

void repaint()
{
    clearDisplay();

    for (int i = 0; i < 16; ++i)
        NoteGridBase_padColour[i] = readHeapInt (coloursOffset + i * 4);

    NoteGridBase_paint();
}

void touchStart (int index, float x, float y, float z, float vz)
{
    NoteGridBase_touchStart (index, x, y, z, vz);
}

void touchMove (int index, float x, float y, float z, float vz)
{
    NoteGridBase_touchMove (index, x, y, z, vz);
}

void touchEnd (int index, float x, float y, float z, float vz)
{
    NoteGridBase_touchEnd (index, x, y, z, vz);
}
)QUILLET";
    return text;
}

void DrumGridProgram::pushToHeap()
{
    for (int pad = 0; pad < 16; ++pad)
        client.setHeapInt (uid,
                           coloursOffset + 4 * CubelPadColours::getGridCell (pad),
                           (int) CubelPadColours::getPadColour (padState, pad).getARGB());
}

//==============================================================================
BrisantDrumProgram::BrisantDrumProgram (KHWDClient& c, MidiHooks& hooks, DrumPad::State& pads, Analytics&, unsigned long long unitUid, bool)
    : BaseProgram (c, unitUid), midiHooks (hooks), padState (pads)
{
    selectedPadConnection = padState.onSelectedPadChanged.connect ([this] { triggerAsyncUpdate(); });
    padPresetConnection = padState.onPadPresetChanged.connect ([this] (int, const Preset&) { triggerAsyncUpdate(); });
    midiConnection = midiHooks.onMidiMessage.connect ([this] (const juce::MidiMessage& m) { midiMessage (m); });
    midiInputConnection = midiHooks.onMidiInputMessage.connect ([this] (juce::MidiInput*, const juce::MidiMessage& m) { midiInputMessage (m); });
    heldNotes = 0;
    ScriptLoader::load (uid, client, "KelvaneDrumsBrisantScript", getQuilletProgram());
}

juce::String BrisantDrumProgram::getQuilletProgram()
{
    juce::String text;
    QuilletLibrary::addIncludes (text, { QuilletLibrary::Include::ConfigId });

    text << "\nconst int updateKeyColourId = " << juce::String ((int) updateKeyColourId) << ";\n"
         << "const int keyHighlightOnId = " << juce::String ((int) keyHighlightOnId) << ";\n"
         << "const int keyHighlightOffId = " << juce::String ((int) keyHighlightOffId) << ";\n"
         << "const int noteOnId = " << juce::String ((int) noteOnId) << ";\n"
         << "const int noteOffId = " << juce::String ((int) noteOffId) << ";\n"
         << "const int rootKey = " << juce::String (rootKey) << ";\n"
         << "const float dimmingScaleFactor = " << juce::String (0.58) << ";\n"
         << "const int maxDimmingDelay = " << juce::String (12) << ";\n"
         << R"QUILLET(
int keyChannel[16];
int keyNote[16];
float keyAlpha[16];
bool keyPressed[16];
bool keyHighlighted[16];
int keyColour[16];
int activeKeys;
int framesSinceActive;
float dimmingLevel;

void initialise()
{
    setLocalConfig (ConfigId_rootKey, rootKey);
    // Enable gamma correction if supported on hardware
    setLocalConfig (ConfigId_gammaCorrection, 1);
    setPowerSavingEnabled (false);
    setUseDefaultKeyHandler (false);

    for (int i = 0; i < 16; ++i)
    {
        keyChannel[i] = -1;
        keyNote[i] = -1;
        keyAlpha[i] = 0.0;
        keyPressed[i] = false;
        keyHighlighted[i] = false;
        keyColour[i] = 0;
    }

    activeKeys = 0;
    framesSinceActive = 0;
    dimmingLevel = 0.0;
}

void keyBecameActive (int key)
{
    keyAlpha[key] = 1.0;
    activeKeys = activeKeys + 1;
}

void keyBecameInactive (int key)
{
    activeKeys = max (0, activeKeys - 1);
}

void keyStrike (int key, int z, int velocity)
{
    if (key < 0 || key > 15)
        return;

    int note = min (127, rootKey + key);
    int channel = assignChannel (note);
    sendNoteOn (channel, note, velocity);
    keyChannel[key] = channel;
    keyNote[key] = note;

    if (! keyPressed[key] && ! keyHighlighted[key])
        keyBecameActive (key);

    keyPressed[key] = true;
}

void keyPress (int key, int z, int velocity)
{
    if (key < 0 || key > 15 || keyChannel[key] < 0)
        return;

    sendAftertouch (keyChannel[key], keyNote[key], clamp (0, 127, z));
}

void keyLift (int key, int z, int velocity)
{
    if (key < 0 || key > 15 || keyChannel[key] < 0)
        return;

    sendNoteOff (keyChannel[key], keyNote[key], velocity);
    deassignChannel (keyNote[key], keyChannel[key]);
    keyChannel[key] = -1;
    keyNote[key] = -1;
    keyPressed[key] = false;

    if (! keyHighlighted[key])
        keyBecameInactive (key);
}

void handleMessage (int action, int midiNote, int colour)
{
    int key = midiNote - rootKey;
    if (key < 0 || key > 15)
        return;

    if (action == updateKeyColourId)
    {
        keyColour[key] = colour;
    }
    else if (action == keyHighlightOnId)
    {
        if (! keyPressed[key])
        {
            keyColour[key] = colour;
            if (! keyHighlighted[key])
                keyBecameActive (key);
            keyHighlighted[key] = true;
        }
    }
    else if (action == keyHighlightOffId)
    {
        if (keyHighlighted[key])
        {
            keyHighlighted[key] = false;
            if (! keyPressed[key])
                keyBecameInactive (key);
        }
    }
    else if (action == noteOnId)
    {
        if (! keyPressed[key] && ! keyHighlighted[key])
            keyBecameActive (key);
        keyPressed[key] = true;
    }
    else if (action == noteOffId)
    {
        if (keyPressed[key])
        {
            keyPressed[key] = false;
            if (! keyHighlighted[key])
                keyBecameInactive (key);
        }
    }
}

void repaint()
{
    clearDisplay();

    if (activeKeys > 0)
    {
        dimmingLevel = 1.0;
        framesSinceActive = 0;
    }
    else
    {
        framesSinceActive = framesSinceActive + 1;
        if (framesSinceActive > maxDimmingDelay)
            dimmingLevel = max (0.0, dimmingLevel - 0.1);
    }

    for (int key = 0; key < 16; ++key)
    {
        bool active = keyPressed[key] || keyHighlighted[key];
        int colour = makeARGB (255, (keyColour[key] >> 16) & 0xff, (keyColour[key] >> 8) & 0xff, keyColour[key] & 0xff);

        if (keyPressed[key])
        {
            colour = 0xffffffff;
        }
        else if (! active)
        {
            // A released key fades from white back to its own colour
            keyAlpha[key] = max (0.0, keyAlpha[key] - 0.7);
            if (keyAlpha[key] > 0.0)
                colour = blendARGB (colour, makeARGB (int (255.0 * keyAlpha[key]), 255, 255, 255));

            if (activeKeys > 0 || dimmingLevel > 0.0)
                colour = blendARGB (colour, makeARGB (int (255.0 * dimmingScaleFactor * dimmingLevel), 0, 0, 0));
        }

        fillPixel (colour, key, 0);
    }
}
)QUILLET";
    return text;
}

void BrisantDrumProgram::onScriptUploaded()
{
    client.setConfigMetaData (uid, 32, 1);
}

void BrisantDrumProgram::pushToHeap()
{
    for (int pad = 0; pad < numKeys; ++pad)
        client.sendProgramEvent (uid,
                                 updateKeyColourId,
                                 rootKey + pad,
                                 (int) (CubelPadColours::getPadColour (padState, pad).getARGB() & 0xffffffu));
}

void BrisantDrumProgram::midiMessage (const juce::MidiMessage& message)
{
    if (! message.isNoteOnOrOff())
        return;

    const auto note = message.getNoteNumber();
    // Only the strip's own notes are tracked: a bit for a note beyond the
    // last key would never be read, and notes below the first have none.
    const auto inMask = note >= rootKey && note < rootKey + numKeys;
    const auto bit = inMask ? (juce::uint64 { 1 } << (note - rootKey)) : juce::uint64 { 0 };

    if (message.isNoteOn())
    {
        heldNotes |= bit;
        client.sendProgramEvent (uid, noteOnId, note, 0);
    }
    else
    {
        heldNotes &= ~bit;
        client.sendProgramEvent (uid, noteOffId, note, 0);
    }
}

void BrisantDrumProgram::midiInputMessage (const juce::MidiMessage& message)
{
    if (! message.isNoteOnOrOff())
        return;

    const auto note = message.getNoteNumber();
    if (note < rootKey || note >= rootKey + numKeys)
        return;
    if ((heldNotes >> (note - rootKey)) & 1u)
        return;

    const auto pad = (size_t) (note - rootKey);
    const auto kind = pad < padState.pads.size() ? padState.pads[pad].kind : DrumPad::PartKind::none;
    const auto colour = (int) (CubelPadColours::getPartColour (kind).getARGB() & 0xffffffu);
    client.sendProgramEvent (uid, message.isNoteOn() ? keyHighlightOnId : keyHighlightOffId, note, colour);
}

//==============================================================================
GranvellProgram::GranvellProgram (KHWDClient& c,
                                  KeyboardState& keyboardState,
                                  MPEConfigurationState& mpeState,
                                  params::Global& globalParameters,
                                  unsigned long long unitUid)
    : BaseProgram (c, unitUid),
      synchroniser (c, keyboardState, mpeState, globalParameters, unitUid, CubelOstrelConfigSynchroniser::Type::keyboard)
{
    configure();
}

void GranvellProgram::configure()
{
    if (configured)
        return;

    synchroniser.becomeReady();
    configured = true;
}

void GranvellProgram::onScriptUploaded()
{
    configure();
}
} // namespace kavi
