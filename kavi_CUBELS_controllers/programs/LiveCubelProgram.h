#pragma once

// The live unit (a row of 15 lights and ten lit buttons) as a remote for the
// drums: mode buttons choose what the lights show and what the arrow buttons
// change (scale, volume, octave, kit or part presets), one button marks the
// kit as a favourite, and the script itself sends sustain.

#include "kavi_CUBELS_controllers/programs/BaseProgram.h"
#include "kavi_CUBELS_controllers/scripts/CubelOstrelConfigSynchroniser.h"
#include "kavi_CUBELS_controllers/scripts/QuilletLibrary.h"
#include "kavi_CUBELS_controllers/scripts/ScriptLoader.h"
#include "kavi_ostrel_plugin_core/state/OstrelState.h"

#include <array>

namespace kavi
{
class LiveCubelProgram : public BaseProgram,
                         private FavouriteLibrary::Listener,
                         private juce::MultiTimer
{
public:
    /** The mode-1 references: the preset browser's state and the part scroller. */
    struct ModeRefs
    {
        PresetBrowserGUIState& presetBrowserGUIState;
        PresetList::PresetScroller& partScroller;
    };

    /** The buttons the plug-in handles; 5 is the script's sustain toggle. */
    enum Button
    {
        scaleButton = 0,
        volumeButton = 1,
        octaveButton = 2,
        browseButton = 3,
        favouriteButton = 4,
        sustainButton = 5,
        downButton = 6,
        upButton = 7,
        numButtons = 10
    };

    static constexpr int numLights = 15;
    static constexpr int heapSize = 128;
    static constexpr int lightsFirstBit = 160;
    static constexpr int allLightsSlot = 15;
    /** An arrow held this long starts repeating, at this interval. */
    static constexpr int repeatDelayMs = 600;
    static constexpr int repeatIntervalMs = 220;

    /** Shade laid over the buttons of the modes not shown. */
    static const juce::Colour dimmingColour;
    static const std::array<float, 16> volumeLevels;

    LiveCubelProgram (KHWDClient& client,
                      CubelStateManager<LiveCubelMode>& modes,
                      unsigned long long uid,
                      OstrelPluginParameters& parameters,
                      KeyboardState& keyboardState,
                      MPEConfigurationState& mpeState,
                      FavouriteLibrary& favourites,
                      SynthState& synthState,
                      PresetList::PresetScroller& kitScroller,
                      ModeRefs modeRefs,
                      Analytics& analytics);
    ~LiveCubelProgram() override;

    static const juce::String& getQuilletProgram();

    /** A colour as the script reads it: red in the low 5 bits, green 6, blue 5. */
    static juce::uint32 toRGB565 (juce::Colour colour) noexcept;
    /** The volume step nearest to a normalised volume. */
    static int getVolumeStep (float normalisedVolume) noexcept;

    std::optional<LiveCubelMode> getMode() const;

protected:
    void pushToHeap() override;
    void makeAttachments() override;
    void onScriptUploaded() override;
    void onControlButtonChanged (const KHWDProtocol::ControlCubelEvent& event) override;

private:
    void makeBrowserConnection();
    void setModeFromBrowser();
    void favouriteLibraryChanged() override { triggerAsyncUpdate(); }
    void timerCallback (int timerId) override;

    void step (bool up);
    void toggleFavourite();
    void logInteraction (const juce::String& control);
    juce::Colour getAccentColour() const;
    static void setParameterInGesture (juce::RangedAudioParameter& parameter, float normalisedValue);

    OstrelPluginParameters& parameters;
    FavouriteLibrary& favourites;
    CubelStateManager<LiveCubelMode>& modes;
    KeyboardState& keyboardState;
    SynthState& synthState;
    PresetList::PresetScroller& kitScroller;
    ModeRefs modeRefs;
    Analytics& analytics;
    CubelOstrelConfigSynchroniser synchroniser;
    ScopedConnection presetConnection, rangeConnection, browserConnection;
    std::vector<std::unique_ptr<AttachmentBase>> attachments;
    juce::Array<int> heldButtons;
    bool configured = false;
    bool repeating = false;

    enum TimerIds
    {
        repeatDelayTimer = 0,
        repeatTimer = 1
    };
};
} // namespace kavi
