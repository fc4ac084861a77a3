#include "kavi_CUBELS_controllers/programs/MultiXyPadProgram.h"

#include "kavi_CUBELS_controllers/programs/AnalyticsValues.h"

namespace kavi
{
namespace
{
juce::uint32 toRGB565 (juce::Colour colour) { return MultiXyPadScript::toHeapColour (colour.getARGB()); }

namespace Heap = MultiXyPadScript::Heap;
constexpr int bgColours1Bit = Heap::bgColours1 * 8;
constexpr int bgColours2Bit = Heap::bgColours2 * 8;
constexpr int trailColourBit = Heap::trailColour * 8;
constexpr int xValuesOffset = Heap::xValues;
constexpr int yValuesOffset = Heap::yValues;
constexpr int zValuesOffset = Heap::zValues;
constexpr int pageViewOffset = Heap::pageView;
constexpr int selectedPadOffset = Heap::selectedPad;

float normalised (const juce::RangedAudioParameter& parameter) { return parameter.getValue(); }

juce::uint8 toByte (float normalisedValue) { return (juce::uint8) (int) (juce::jlimit (0.0f, 1.0f, normalisedValue) * 127.0f); }
} // namespace

//==============================================================================
VodivSlotColours::VodivSlotColours (MultiVodivManager& m, PresetList::DataSource& source) : manager (m), dataSource (source)
{
    presetConnection = manager.onPresetChanged.connect ([this] (int, const juce::String&) { onChanged (*this); });
    dataSource.addListener (this);
}

VodivSlotColours::~VodivSlotColours()
{
    dataSource.removeListener (this);
}

VodivSlotColours::Colours VodivSlotColours::getColours (int slot) const
{
    const auto uid = manager.getPresetUid (MultiXyPadProgram::limitSlot (slot));
    if (uid.isEmpty())
        return {};

    for (const auto& group : dataSource.getData().groups)
        for (const auto& item : group.items)
            if (item.preset.uid == uid)
            {
                const auto& colours = item.preset.colours;
                return { colours.isEmpty() ? juce::Colour() : colours[0], colours.size() < 2 ? juce::Colour() : colours[1] };
            }

    return {};
}

//==============================================================================
const juce::Rectangle<float> MultiXyPadProgram::singlePadArea { 0.0f, 7.0f / 15.0f, 2.0f, 23.0f / 15.0f };

juce::Rectangle<float> MultiXyPadProgram::getPadArea (int slot)
{
    static const juce::Rectangle<float> bounds[numSlots] { { 0.0f, 0.0f, 1.0f, 1.0f },
                                                           { 1.0f, 0.0f, 1.0f, 1.0f },
                                                           { 0.0f, 1.0f, 1.0f, 1.0f },
                                                           { 1.0f, 1.0f, 1.0f, 1.0f } };
    return bounds[limitSlot (slot)].reduced (0.05f);
}

MultiXyPadProgram::MultiXyPadProgram (KHWDClient& c, unsigned long long unitUid, Analytics& a, params::Vodiv& parameters, CubelsAssignmentState& assignmentState)
    : BaseProgram (c, unitUid),
      analytics (a),
      vodivParameters (parameters),
      pads { PadInfo { makeVodivPad (getPadArea (0), [] { return 0; }), {} },
             PadInfo { makeVodivPad (getPadArea (1), [] { return 1; }), {} },
             PadInfo { makeVodivPad (getPadArea (2), [] { return 2; }), {} },
             PadInfo { makeVodivPad (getPadArea (3), [] { return 3; }), {} } },
      singlePad (makeVodivPad (singlePadArea, [this] { return selectedPadIndex; })),
      cycleButtonManager (assignmentState, unitUid)
{
    ScriptLoader::load (uid, client, MultiXyPadScript::scriptName, MultiXyPadScript::getProgram());
}

MultiXyPadProgram::~MultiXyPadProgram()
{
    clearAllPads();
    attachments.clear();
}

params::Vodiv::Instance& MultiXyPadProgram::getInstance (int slot)
{
    // The GUI state or the button strip's far edge may name a slot beyond the
    // racks: the pads only ever drive one of the four.
    return vodivParameters.instances[(size_t) limitSlot (slot)];
}

CubelParameterXYPad MultiXyPadProgram::makeVodivPad (juce::Rectangle<float> area, std::function<int()> getSlot)
{
    auto getParameters = [this, getSlot]
    {
        auto& inst = getInstance (getSlot());
        return CubelParameterXYPad::Parameters { *inst.x, *inst.y, *inst.z };
    };

    auto onTouchStart = [this, getSlot]
    {
        const auto slot = limitSlot (getSlot());
        auto& inst = getInstance (slot);
        if (inst.activeHolds == 0 && inst.active != nullptr)
        {
            inst.active->beginChangeGesture();
            if (! inst.active->isOn())
                inst.active->setValueNotifyingHost (1.0f);
            inst.gestureOpen = true;
        }
        ++inst.activeHolds;
        logCubelInteraction (slot);
    };

    auto onTouchEnd = [this, getSlot]
    {
        auto& inst = getInstance (getSlot());
        const auto holds = inst.activeHolds;
        inst.activeHolds = juce::jmax (0, holds - 1);
        if (holds > 1 || inst.active == nullptr)
            return;
        if (! inst.active->isOn())
            return;

        if (! inst.gestureOpen)
            inst.active->beginChangeGesture();
        inst.active->setValueNotifyingHost (0.0f);
        inst.active->endChangeGesture();
        inst.gestureOpen = false;
    };

    return CubelParameterXYPad (area, std::move (getParameters), std::move (onTouchStart), std::move (onTouchEnd));
}

void MultiXyPadProgram::logCubelInteraction (int slot)
{
    analytics.logEvent ("hardware_fx_interaction", { CubelAnalytics::textProperty ("effect_index", juce::String (slot + 1)) }, {});
}

void MultiXyPadProgram::clearAllPads()
{
    singlePad.clear();
    for (auto& info : pads)
        info.pad.clear();
}

void MultiXyPadProgram::setMultiPadView (bool shouldShowFourPads)
{
    if (shouldShowFourPads != multiPadView)
        clearAllPads();

    multiPadView = shouldShowFourPads;
    triggerAsyncUpdate();
}

void MultiXyPadProgram::setSelectedPadIndex (int slot)
{
    const auto newIndex = limitSlot (slot);
    if (newIndex != selectedPadIndex)
    {
        // The close-up pad lets go of the slot it was driving before it moves on.
        clearAllPads();
        selectedPadIndex = newIndex;
    }
    triggerAsyncUpdate();
}

void MultiXyPadProgram::setColours (int slot, VodivSlotColours::Colours colours)
{
    auto& info = pads[(size_t) limitSlot (slot)];
    info.colours[0] = colours.first;
    info.colours[1] = colours.second;
    triggerAsyncUpdate();
}

void MultiXyPadProgram::makeAttachments()
{
    attachments.clear();
    const auto refresh = [this] (float) { triggerAsyncUpdate(); };
    const auto attach = [this, &refresh] (juce::RangedAudioParameter* parameter)
    {
        if (parameter != nullptr)
            attachments.push_back (std::make_unique<ErasedAttachment<PluginCallbackAttachment<float>>> (*parameter, refresh, SendInitialUpdate::no));
    };

    attach (vodivParameters.vodivEnabled);
    for (auto& inst : vodivParameters.instances)
    {
        attach (inst.x);
        attach (inst.y);
        attach (inst.z);
    }
}

void MultiXyPadProgram::onTouchChanged (const CubelSurface::Touch& touch)
{
    if (vodivParameters.vodivEnabled == nullptr || ! vodivParameters.vodivEnabled->isOn())
        return;

    if (multiPadView)
    {
        for (auto& info : pads)
            info.pad.touchChanged (touch);
    }
    else
    {
        if (touch.isTouchStart && ! singlePad.isHeld() && touch.y < 7.0f / 15.0f)
            slotButtonPressed (limitSlot ((int) (2.0f * touch.x)));

        singlePad.touchChanged (touch);
    }

    triggerAsyncUpdate();
}

void MultiXyPadProgram::onControlButtonChanged (const KHWDProtocol::ControlCubelEvent& event)
{
    cycleButtonManager.processEvent (event.uid, getControlButtonIndex (event), event.pressed);
}

void MultiXyPadProgram::pushToHeap()
{
    const auto enabled = vodivParameters.vodivEnabled != nullptr && vodivParameters.vodivEnabled->isOn();

    for (int k = 0; k < numSlots; ++k)
    {
        const auto& inst = vodivParameters.instances[(size_t) k];
        if (inst.x != nullptr)
            client.setHeapByte (uid, xValuesOffset + k, toByte (normalised (*inst.x)));
        if (inst.y != nullptr)
            client.setHeapByte (uid, yValuesOffset + k, toByte (1.0f - normalised (*inst.y)));
        if (inst.z != nullptr)
            client.setHeapByte (uid, zValuesOffset + k, toByte (normalised (*inst.z)));

        const auto& info = pads[(size_t) k];
        client.setHeapBits (uid, bgColours1Bit + 16 * k, 16, toRGB565 (enabled ? info.colours[0] : ScriptColours::disabled));
        client.setHeapBits (uid, bgColours2Bit + 16 * k, 16, toRGB565 (enabled ? info.colours[1] : ScriptColours::disabled));
    }

    client.setHeapBits (uid, trailColourBit, 16, toRGB565 (enabled ? juce::Colours::white : ScriptColours::disabled));
    client.setHeapByte (uid, pageViewOffset, (juce::uint8) (multiPadView ? 0 : 1));
    client.setHeapByte (uid, selectedPadOffset, (juce::uint8) selectedPadIndex);
}

//==============================================================================
MultiXyPadProgramController::MultiXyPadProgramController (CubelsAssignmentState& assignmentState,
                                                          VodivGUIState& state,
                                                          params::Vodiv& vodivParameters,
                                                          MultiVodivManager& manager,
                                                          PresetList::DataSource& dataSource,
                                                          KHWDClient& client,
                                                          Analytics& a,
                                                          unsigned long long uid)
    : guiState (state),
      analytics (a),
      presetMetadata (manager, dataSource),
      program (client, uid, a, vodivParameters, assignmentState)
{
    modeConnection = guiState.onModeChanged.connect ([this] (VodivGUIState&) { updateModeFromState(); });
    indexConnection = guiState.onIndexChanged.connect ([this] (VodivGUIState&) { updateIndexFromState(); });
    coloursConnection = presetMetadata.onChanged.connect ([this] (VodivSlotColours&) { updateColours(); });

    program.slotButtonPressed.connect ([this] (int slot)
    {
        guiState.getGUIState().state.setProperty (guiState.indexId, slot, nullptr);
        analytics.logEvent ("audio_fx_slot_selected",
                            { CubelAnalytics::textProperty ("audio_fx_index", juce::String (slot + 1)),
                              CubelAnalytics::textProperty ("interaction_origin", "cubel") },
                            {});
    });

    updateModeFromState();
    updateIndexFromState();
    updateColours();
}

MultiXyPadProgramController::~MultiXyPadProgramController()
{
    coloursConnection = Connection {};
    indexConnection = Connection {};
    modeConnection = Connection {};
}

void MultiXyPadProgramController::updateModeFromState()
{
    const auto mode = (int) guiState.getGUIState().state.getProperty (guiState.modeId, 0);
    program.setMultiPadView (mode == 1);
}

void MultiXyPadProgramController::updateIndexFromState()
{
    const auto stored = (int) guiState.getGUIState().state.getProperty (guiState.indexId, 0);
    if (stored != MultiXyPadProgram::limitSlot (stored))
        juce::Logger::writeToLog ("Effect slot " + juce::String (stored) + " in the GUI state is not a rack; the unit shows slot "
                                  + juce::String (MultiXyPadProgram::limitSlot (stored)));
    program.setSelectedPadIndex (stored);
}

void MultiXyPadProgramController::updateColours()
{
    for (int k = 0; k < MultiXyPadProgram::numSlots; ++k)
        program.setColours (k, presetMetadata.getColours (k));
}
} // namespace kavi
