#include "kavi_CUBELS_controllers/programs/LiveCubelProgram.h"

#include "kavi_CUBELS_controllers/programs/AnalyticsValues.h"
#include "kavi_CUBELS_controllers/scripts/MultiXyPadScript.h"

#include <cmath>

namespace kavi
{
const juce::Colour LiveCubelProgram::dimmingColour { juce::Colours::black.withAlpha ((juce::uint8) 0xE8) };

const std::array<float, 16> LiveCubelProgram::volumeLevels { 0.0f,      0.066048f, 0.132096f, 0.198144f, 0.264192f, 0.33024f,
                                                             0.396288f, 0.462336f, 0.528384f, 0.594432f, 0.66048f,  0.728384f,
                                                             0.796288f, 0.864192f, 0.932096f, 1.0f };

LiveCubelProgram::LiveCubelProgram (KHWDClient& c,
                                    CubelStateManager<LiveCubelMode>& modeManager,
                                    unsigned long long unitUid,
                                    OstrelPluginParameters& params,
                                    KeyboardState& keyboard,
                                    MPEConfigurationState& mpeState,
                                    FavouriteLibrary& favouriteLibrary,
                                    SynthState& synth,
                                    PresetList::PresetScroller& scroller,
                                    ModeRefs refs,
                                    Analytics& a)
    : BaseProgram (c, unitUid),
      parameters (params),
      favourites (favouriteLibrary),
      modes (modeManager),
      keyboardState (keyboard),
      synthState (synth),
      kitScroller (scroller),
      modeRefs (refs),
      analytics (a),
      synchroniser (c, keyboard, mpeState, params.global, unitUid, CubelOstrelConfigSynchroniser::Type::live)
{
    presetConnection = synthState.onPresetChanged.connect ([this] (const Preset&) { triggerAsyncUpdate(); });
    rangeConnection = keyboardState.keyboardRangeChanged.connect ([this] (juce::Range<int>) { triggerAsyncUpdate(); });
    makeBrowserConnection();

    ScriptLoader::load (uid, client, "KelvaneLiveCubelScript", getQuilletProgram());
    favourites.addListener (this);
    setModeFromBrowser();
}

LiveCubelProgram::~LiveCubelProgram()
{
    modes.setState (uid, std::nullopt);
    favourites.removeListener (this);
    heldButtons.clear();
    attachments.clear();
    browserConnection = Connection {};
    rangeConnection = Connection {};
    presetConnection = Connection {};
    stopTimer (repeatDelayTimer);
    stopTimer (repeatTimer);
}

std::optional<LiveCubelMode> LiveCubelProgram::getMode() const
{
    const auto it = modes.states.find (uid);
    return it != modes.states.end() ? it->second : std::nullopt;
}

void LiveCubelProgram::makeBrowserConnection()
{
    browserConnection = modeRefs.presetBrowserGUIState.onTabChanged.connect ([this] { setModeFromBrowser(); });
}

void LiveCubelProgram::setModeFromBrowser()
{
    modes.setState (uid, modeRefs.presetBrowserGUIState.getTab() == 1 ? LiveCubelMode::partBrowsing : LiveCubelMode::kitBrowsing);
    triggerAsyncUpdate();
}

juce::uint32 LiveCubelProgram::toRGB565 (juce::Colour colour) noexcept
{
    return MultiXyPadScript::toHeapColour (colour.getARGB());
}

int LiveCubelProgram::getVolumeStep (float volume) noexcept
{
    int best = 0;
    for (int i = 1; i < (int) volumeLevels.size(); ++i)
        if (std::abs (volumeLevels[(size_t) i] - volume) < std::abs (volumeLevels[(size_t) best] - volume))
            best = i;
    return best;
}

void LiveCubelProgram::onScriptUploaded()
{
    if (configured)
        return;

    synchroniser.becomeReady();
    configured = true;
}

void LiveCubelProgram::makeAttachments()
{
    attachments.clear();
    const auto refresh = [this] (float) { triggerAsyncUpdate(); };
    for (auto* parameter : { static_cast<juce::RangedAudioParameter*> (parameters.global.volume),
                             static_cast<juce::RangedAudioParameter*> (parameters.global.scale),
                             static_cast<juce::RangedAudioParameter*> (parameters.global.root),
                             static_cast<juce::RangedAudioParameter*> (parameters.drumsSynth.synthEnabled) })
        if (parameter != nullptr)
            attachments.push_back (std::make_unique<ErasedAttachment<PluginCallbackAttachment<float>>> (*parameter, refresh, SendInitialUpdate::no));
}

void LiveCubelProgram::setParameterInGesture (juce::RangedAudioParameter& parameter, float normalisedValue)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalisedValue);
    parameter.endChangeGesture();
}

void LiveCubelProgram::logInteraction (const juce::String& control)
{
    analytics.logEvent ("live_cubel_interaction", { CubelAnalytics::textProperty ("control", control) }, {});
}

void LiveCubelProgram::onControlButtonChanged (const KHWDProtocol::ControlCubelEvent& event)
{
    const auto button = getControlButtonIndex (event);

    if (! event.pressed)
    {
        heldButtons.removeAllInstancesOf (button);
        if (button == downButton || button == upButton)
        {
            stopTimer (repeatDelayTimer);
            stopTimer (repeatTimer);
            repeating = false;
        }
        return;
    }

    heldButtons.addIfNotAlreadyThere (button);

    switch (button)
    {
        case scaleButton:
            modes.setState (uid, LiveCubelMode::scale);
            logInteraction ("scale");
            break;
        case volumeButton:
            modes.setState (uid, LiveCubelMode::volume);
            logInteraction ("volume");
            break;
        case octaveButton:
            modes.setState (uid, LiveCubelMode::octave);
            logInteraction ("octave");
            break;
        case browseButton:
            setModeFromBrowser();
            logInteraction ("browse");
            break;
        case favouriteButton:
            toggleFavourite();
            logInteraction ("favourite");
            break;
        case downButton:
        case upButton:
            step (button == upButton);
            stopTimer (repeatTimer);
            startTimer (repeatDelayTimer, repeatDelayMs);
            break;
        default:
            break;
    }

    triggerAsyncUpdate();
}

void LiveCubelProgram::timerCallback (int timerId)
{
    const auto up = heldButtons.contains (upButton);
    if (! up && ! heldButtons.contains (downButton))
    {
        stopTimer (repeatDelayTimer);
        stopTimer (repeatTimer);
        repeating = false;
        return;
    }

    if (timerId == repeatDelayTimer)
    {
        stopTimer (repeatDelayTimer);
        repeating = true;
        startTimer (repeatTimer, repeatIntervalMs);
    }

    step (up);
    triggerAsyncUpdate();
}

void LiveCubelProgram::step (bool up)
{
    const auto direction = up ? 1 : -1;
    switch (getMode().value_or (LiveCubelMode::kitBrowsing))
    {
        case LiveCubelMode::scale:
            if (auto* scale = parameters.global.scale)
            {
                const auto count = scale->choices.size();
                const auto index = juce::jlimit (0, count - 1, scale->getIndex() + direction);
                if (index != scale->getIndex())
                    setParameterInGesture (*scale, scale->convertTo0to1 ((float) index));
            }
            logInteraction ("scale");
            break;

        case LiveCubelMode::volume:
            if (auto* volume = parameters.global.volume)
            {
                const auto current = getVolumeStep (static_cast<juce::RangedAudioParameter&> (*volume).getValue());
                const auto next = juce::jlimit (0, (int) volumeLevels.size() - 1, current + direction);
                setParameterInGesture (*volume, volumeLevels[(size_t) next]);
            }
            logInteraction ("volume");
            break;

        case LiveCubelMode::octave:
            keyboardState.hardwareOctave = (int) keyboardState.hardwareOctave.getValue() + direction;
            logInteraction ("octave");
            break;

        case LiveCubelMode::kitBrowsing:
            kitScroller.setNextOrPreviousPreset (up);
            logInteraction ("kit");
            break;

        case LiveCubelMode::partBrowsing:
            modeRefs.partScroller.setNextOrPreviousPreset (up);
            logInteraction ("part");
            break;
    }
}

void LiveCubelProgram::toggleFavourite()
{
    const auto presetUid = synthState.getSynthPresetUid();
    if (presetUid.isEmpty())
        return;

    auto value = makeFavouriteValue (favourites.tree, presetUid);
    value = ! (bool) value.getValue();
}

void LiveCubelProgram::pushToHeap()
{
    const auto mode = getMode().value_or (LiveCubelMode::kitBrowsing);
    const auto synthOn = parameters.drumsSynth.synthEnabled == nullptr || parameters.drumsSynth.synthEnabled->isOn();
    const auto lit = juce::Colours::white;
    const auto dimmed = lit.overlaidWith (dimmingColour);
    const auto browsing = mode == LiveCubelMode::kitBrowsing || mode == LiveCubelMode::partBrowsing;

    std::array<juce::Colour, numButtons> buttons {};
    buttons[scaleButton] = mode == LiveCubelMode::scale ? lit : dimmed;
    buttons[volumeButton] = mode == LiveCubelMode::volume ? lit : dimmed;
    buttons[octaveButton] = mode == LiveCubelMode::octave ? lit : dimmed;
    buttons[browseButton] = browsing ? lit : dimmed;
    const auto presetUid = synthState.getSynthPresetUid();
    buttons[favouriteButton] = presetUid.isNotEmpty() && FavouriteLibrary::isFavourite (favourites.tree, presetUid) ? lit : dimmed;
    // The script only toggles sustain while its button is lit.
    buttons[sustainButton] = synthOn ? lit : juce::Colours::black;
    buttons[downButton] = lit;
    buttons[upButton] = lit;
    buttons[8] = buttons[9] = juce::Colours::black;

    for (int i = 0; i < numButtons; ++i)
        client.setHeapBits (uid, 16 * i, 16, toRGB565 (buttons[(size_t) i]));

    std::array<juce::Colour, numLights> lights {};
    switch (mode)
    {
        case LiveCubelMode::scale:
        {
            const auto type = parameters.global.scale != nullptr ? parameters.global.scale->getTypedValue() : Scales::Type::chromatic;
            for (auto interval : Scales::getIntervals (type))
                if (juce::isPositiveAndBelow (interval, 12))
                    lights[(size_t) interval] = interval == 0 ? lit : dimmed.brighter();
            break;
        }
        case LiveCubelMode::volume:
        {
            const auto steps = parameters.global.volume != nullptr ? getVolumeStep (static_cast<juce::RangedAudioParameter&> (*parameters.global.volume).getValue()) : 0;
            for (int i = 0; i < juce::jmin (steps, numLights); ++i)
                lights[(size_t) i] = lit;
            break;
        }
        case LiveCubelMode::octave:
        {
            const auto shift = (int) keyboardState.hardwareOctave.getValue() - 4;
            const auto centre = numLights / 2;
            for (int i = juce::jmin (centre, centre + shift); i <= juce::jmax (centre, centre + shift); ++i)
                lights[(size_t) juce::jlimit (0, numLights - 1, i)] = lit;
            break;
        }
        case LiveCubelMode::kitBrowsing:
        case LiveCubelMode::partBrowsing:
            break;
    }

    for (int i = 0; i < numLights; ++i)
        client.setHeapBits (uid, lightsFirstBit + 16 * i, 16, toRGB565 (lights[(size_t) i]));

    // While browsing, every light shows one colour: slot 15 non-zero says so.
    client.setHeapBits (uid, lightsFirstBit + 16 * allLightsSlot, 16, browsing ? toRGB565 (lit) : 0u);
    client.setHeapBits (uid, lightsFirstBit + 16 * (allLightsSlot + 1), 16, 0u);
}

const juce::String& LiveCubelProgram::getQuilletProgram()
{
    static const juce::String script (R"QUILLET(#heap: 128

bool sustainOn;

void initialise()
{
    sustainOn = false;
    // Enable gamma correction if supported on hardware
    setLocalConfig (33, 1);
}

int readHeapInt (int byteOffset)
{
    return getHeapBits (byteOffset * 8, 32);
}

int getHeapColour (int bit)
{
    return makeARGB (255, getHeapBits (bit, 5) << 3, getHeapBits (bit + 5, 6) << 2, getHeapBits (bit + 11, 5) << 3);
}

int getButtonColour (int index)
{
    return getHeapColour (index * 16);
}

int getLightColour (int slot)
{
    return getHeapColour (160 + slot * 16);
}

void repaint()
{
    clearDisplay();

    bool allLights = readHeapInt (50) != 0;

    for (int i = 0; i < 15; ++i)
    {
        if (allLights)
            fillPixel (getLightColour (15), i, 0);
        else
            fillPixel (getLightColour (i), i, 0);
    }

    for (int i = 0; i < 10; ++i)
        fillPixel (getButtonColour (i), i, 1);
}

void handleButtonDown (int index)
{
    if (index != 5 || getButtonColour (5) == 0xff000000)
        return;

    sustainOn = ! sustainOn;

    if (sustainOn)
        sendMIDI (0xb0, 64, 127);
    else
        sendMIDI (0xb0, 64, 0);
}

void handleMessage (int p1, int p2)
{
}
)QUILLET");
    return script;
}
} // namespace kavi
