#include "kavi_CUBELS_controllers/programs/DrumPartMacrosScript.h"

#include "kavi_CUBELS_controllers/programs/AnalyticsValues.h"
#include "kavi_CUBELS_controllers/programs/PadColours.h"

namespace kavi
{
const juce::Identifier DrumPartMacrosScript::faderViewShowingId { "drumsMacroFaderViewShowing" };

DrumPartMacrosScript::DrumPartMacrosScript (CubelsAssignmentState& assignmentState,
                                            PresetBrowserGUIState& browser,
                                            KHWDClient& c,
                                            Analytics& a,
                                            unsigned long long unitUid,
                                            BoolParameter& enabled,
                                            DrumPad::State& pads)
    : BaseProgram (c, unitUid),
      browserState (browser),
      analytics (a),
      synthEnabled (enabled),
      padState (pads),
      cycleButtonManager (assignmentState, unitUid),
      sliders (makeCubelSliders())
{
    browserConnection = browserState.onTabChanged.connect ([this] { browserChanged(); });
    selectedPadConnection = padState.onSelectedPadChanged.connect ([this]
    {
        rebuildSliders();
        makeAttachments();
        triggerAsyncUpdate();
    });
    padPresetConnection = padState.onPadPresetChanged.connect ([this] (int, const Preset&) { triggerAsyncUpdate(); });

    ScriptLoader::load (uid, client, "KelvaneDrumPartMacroScript", getQuilletScript());

    makeAttachments();
    triggerAsyncUpdate();
}

DrumPartMacrosScript::~DrumPartMacrosScript()
{
    for (auto& slider : sliders)
        slider.endHeldTouches();
}

juce::RangedAudioParameter& DrumPartMacrosScript::getMacro (int macro) const
{
    const auto pad = (size_t) juce::jlimit (0, (int) padState.pads.size() - 1, padState.selectedPad);
    return *padState.pads[pad].macros.macros[(size_t) macro];
}

template <size_t... Index>
std::array<CubelParameterSlider, 3> DrumPartMacrosScript::makeCubelSliders (std::index_sequence<Index...>)
{
    const auto makeSlider = [this] (int k)
    {
        auto* parameter = &getMacro (k);
        return CubelParameterSlider ({ (float) k * 2.0f / 3.0f, 1.0f / 3.0f, 2.0f / 3.0f, 5.0f / 3.0f },
                                     CubelSliderInteraction::Direction::vertical,
                                     CubelSliderInteraction::DragMode::absolute,
                                     [parameter]() -> juce::RangedAudioParameter& { return *parameter; },
                                     [this, k] { logCubelInteraction ("macro_" + juce::String (k + 1)); },
                                     &CubelParameterSlider::DefaultSetParam);
    };
    return { makeSlider ((int) Index)... };
}

void DrumPartMacrosScript::rebuildSliders()
{
    // Gestures held on the old pad's macros end before the faders move on.
    for (auto& slider : sliders)
        slider.endHeldTouches();

    sliders = makeCubelSliders();
}

void DrumPartMacrosScript::makeAttachments()
{
    attachments.clear();
    const auto refresh = [this] (float) { triggerAsyncUpdate(); };
    for (int k = 0; k < 3; ++k)
        attachments.push_back (std::make_unique<ErasedAttachment<PluginCallbackAttachment<float>>> (getMacro (k), refresh, SendInitialUpdate::no));
    attachments.push_back (std::make_unique<ErasedAttachment<PluginCallbackAttachment<float>>> (synthEnabled, refresh, SendInitialUpdate::no));
}

void DrumPartMacrosScript::browserChanged()
{
    client.getOrCreateConfigNodeForUid (uid).setProperty (faderViewShowingId, browserState.getTab() == 0 ? "1" : "0", nullptr);
    triggerAsyncUpdate();
}

void DrumPartMacrosScript::logCubelInteraction (const juce::String& name)
{
    analytics.logEvent ("hardware_macro_interaction", { CubelAnalytics::textProperty ("parameter_name", name) }, {});
}

int DrumPartMacrosScript::getPadAt (float surfaceX, float surfaceY)
{
    const auto x = surfaceX * 7.5f;
    const auto y = surfaceY * 7.5f;
    const auto column = x < 1.5f ? 0 : (int) ((juce::jmin (x, 13.49f) - 1.5f) / 3.0f);
    // A touch on the bottom edge (light 14.5 and below) stays in the last row.
    const auto row = y < 2.5f ? 0 : (int) ((juce::jmin (y, 14.5f) - 2.5f) / 3.0f);
    return 12 + juce::jlimit (0, 3, column) - 4 * juce::jlimit (0, 3, row);
}

void DrumPartMacrosScript::onTouchChanged (const CubelSurface::Touch& touch)
{
    if (! synthEnabled.isOn())
        return;

    if (touch.isTouchStart && touch.y < 1.0f / 3.0f)
    {
        browserState.setTab (touch.x > 1.0f ? 1 : 0);
    }
    else if (browserState.getTab() != 0)
    {
        if (! touch.isTouchEnd)
            padState.selectPad (getPadAt (touch.x, touch.y));
    }
    else
    {
        for (auto& slider : sliders)
            slider.touchChanged (touch);
    }

    triggerAsyncUpdate();
}

void DrumPartMacrosScript::onControlButtonChanged (const KHWDProtocol::ControlCubelEvent& event)
{
    cycleButtonManager.processEvent (event.uid, getControlButtonIndex (event), event.pressed);
}

void DrumPartMacrosScript::pushToHeap()
{
    client.setHeapByte (uid, viewOffset, (juce::uint8) (browserState.getTab() != 0 ? 1 : 0));

    for (int k = 0; k < 3; ++k)
        client.setHeapByte (uid, faderValuesOffset + k, (juce::uint8) (int) (juce::jlimit (0.0f, 1.0f, getMacro (k).getValue()) * 127.0f));

    const auto selected = juce::jlimit (0, (int) padState.pads.size() - 1, padState.selectedPad);
    const auto faderColour = synthEnabled.isOn() ? CubelPadColours::getPartColour (padState.pads[(size_t) selected].kind)
                                                 : ScriptColours::disabled;
    for (int k = 0; k < 3; ++k)
        client.setHeapInt (uid, faderColoursOffset + 4 * k, (int) faderColour.getARGB());

    for (int pad = 0; pad < 16; ++pad)
        client.setHeapInt (uid, padColoursOffset + 4 * CubelPadColours::getGridCell (pad), (int) CubelPadColours::getPadColour (padState, pad).getARGB());
}

const juce::String& DrumPartMacrosScript::getQuilletScript()
{
    static const juce::String heapSizeText (heapSize);
    static const juce::String viewOffsetText (viewOffset);
    static const juce::String faderValuesOffsetText (faderValuesOffset);
    static const juce::String faderColoursOffsetText (faderColoursOffset);
    static const juce::String padColoursOffsetText (padColoursOffset);

    static const juce::String script = juce::String ("#heap: ") + heapSizeText + "\n\n"
        + "const int viewOffset = " + viewOffsetText + ";\n"
        + "const int faderValuesOffset = " + faderValuesOffsetText + ";\n"
        + "const int faderColoursOffset = " + faderColoursOffsetText + ";\n"
        + "const int padColoursOffset = " + padColoursOffsetText + ";\n"
        + R"QUILLET(
void initialise()
{
    for (int i = 0; i < 32; ++i)
        setConfigItemState (i, false, false);

    // Enable gamma correction if supported on hardware
    setLocalConfig (33, 1);
}

int readHeapInt (int byteOffset)
{
    return getHeapBits (byteOffset * 8, 32);
}

bool isPadPage()
{
    return getHeapByte (viewOffset) != 0;
}

int getFaderColour (int index)
{
    return readHeapInt (faderColoursOffset + index * 4);
}

void paintFaders()
{
    for (int i = 0; i < 3; ++i)
    {
        int x = 1 + i * 5;
        int height = int (map (float (getHeapByte (faderValuesOffset + i)), 0.0, 127.0, 1.0, 11.0));
        fillRect (0xff343434, x, 3, 3, 11);
        fillRect (getFaderColour (i), x, 14 - height, 3, height);
    }
}

void paintPads()
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            fillRect (readHeapInt (padColoursOffset + (row * 4 + column) * 4), 2 + 3 * column, 3 + 3 * row, 2, 2);
}

void paintTabs()
{
    fillRect (0xff343434, 0, 0, 7, 2);
    fillRect (0xff343434, 8, 0, 7, 2);

    if (isPadPage())
        fillRect (getFaderColour (0), 8, 0, 7, 2);
    else
        fillRect (getFaderColour (0), 0, 0, 7, 2);
}

void repaint()
{
    clearDisplay();

    if (isPadPage())
        paintPads();
    else
        paintFaders();

    paintTabs();
}
)QUILLET";
    return script;
}
} // namespace kavi
