#include "kavi_ostrel_plugin_gui/hardware/HardwareAssignmentController.h"

#include "kavi_ostrel_plugin_core/Identifiers.h"

namespace kavi
{
namespace
{
using Role = CubelsAssignmentState::AssignmentType;

/** A 92 x 92 picture of a touch-pad unit with the pads of `litPads` (bit i:
    row i / 4, column i % 4) lit in `colour`. */
juce::String makePadPicture (juce::uint16 litPads, const char* colour)
{
    juce::String svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"92\" height=\"92\" viewBox=\"0 0 92 92\">"
        << "<rect x=\"1\" y=\"1\" width=\"90\" height=\"90\" rx=\"10\" fill=\"#1D1D21\" stroke=\"#464C66\" stroke-width=\"2\"/>";
    for (int i = 0; i < 16; ++i)
    {
        const bool lit = ((litPads >> i) & 1) != 0;
        svg << "<rect x=\"" << 10 + (i % 4) * 19 << "\" y=\"" << 10 + (i / 4) * 19
            << "\" width=\"15\" height=\"15\" rx=\"3\" fill=\"" << (lit ? colour : "#2B2E3A") << "\"/>";
    }
    svg << "</svg>";
    return svg;
}

struct AssignmentImage
{
    Role role;
    std::unique_ptr<juce::Drawable> image;
};

const std::vector<AssignmentImage>& getAssignmentImages()
{
    static const std::vector<AssignmentImage> table = [] {
        const struct { Role role; juce::uint16 pads; const char* colour; } pictures[] = {
            { Role::synthMacroControl, 0xF00F, "#5AC8FA" },  // the macro rows
            { Role::chordControl, 0x5555, "#F65FE7" },       // chord columns
            { Role::argeggiatorControl, 0x8421, "#FFB41E" }, // a rising line
            { Role::grooveGenControl, 0xA5A5, "#A18DFF" },   // a groove pattern
            { Role::vodivMacroControl, 0x0FF0, "#FF673C" },  // the effect rows
            { Role::synthPlayer, 0xFFFF, "#8D93A8" },        // every pad plays
        };
        std::vector<AssignmentImage> images;
        for (const auto& p : pictures)
        {
            const auto svg = makePadPicture (p.pads, p.colour);
            images.push_back ({ p.role, juce::Drawable::createFromImageData (svg.toRawUTF8(), svg.getNumBytesAsUTF8()) });
        }
        return images;
    }();
    return table;
}
} // namespace

const juce::Array<Cubel::Type> HardwareAssignmentController::lockableTypes { Cubel::Type::pelloran, Cubel::Type::brisant,
                                                                             Cubel::Type::liveCubel };

HardwareAssignmentController::HardwareAssignmentController (HardwareAssignmentView& v,
                                                            MPEConfigurationState& mpeState,
                                                            KeyboardState& keyboardState,
                                                            KHWDClient& client,
                                                            CubelsAssignmentState& state,
                                                            Analytics& analytics,
                                                            Role r,
                                                            CubelsTopologyInteractionType interaction,
                                                            HardwareAssignmentView::Type viewType,
                                                            CubelsSelectorView& selectorView,
                                                            OstrelGUIColours& c)
    : assignmentState (state),
      colours (c),
      view (v),
      role (r),
      selectorController (client, selectorView, [this] (std::optional<unsigned long long> uid) { unitChosen (uid); },
                          [this] (unsigned long long uid) { clearRequested (uid); }, CubelsAssignmentState::getAssignableCubelTypes (r),
                          lockableTypes, getAssignments(), interaction, getRoleColour (c, r), true),
      midiSettingsController (mpeState, keyboardState, state, analytics, v.midiSettings)
{
    coloursConnection = colours.onMainChanged.connect ([this] (const OstrelGUIColours::Main&) {
        updateColours();
        selectorController.getTopologyController().setCurrentAssignments (getAssignments());
    });
    assignmentConnection = assignmentState.onAssignmentChanged.connect ([this] (unsigned long long, Role) {
        selectorController.getTopologyController().setCurrentAssignments (getAssignments());
    });

    view.type = viewType;
    view.midiSettings.setVisible (viewType == HardwareAssignmentView::Type::withMidiSettings);

    if (view.selectorSlot != nullptr)
        view.removeChildComponent (view.selectorSlot);
    view.selectorSlot = &selectorView;
    view.addAndMakeVisible (selectorView);

    view.closeButton.onClick = [this] { dismiss(); };

    updateColours();
    view.resized();
}

HardwareAssignmentController::~HardwareAssignmentController()
{
    if (view.selectorSlot != nullptr)
        view.removeChildComponent (view.selectorSlot);
    view.selectorSlot = nullptr;
    view.closeButton.onClick = nullptr;
    assignmentConnection = Connection {};
    coloursConnection = Connection {};
}

void HardwareAssignmentController::unitChosen (std::optional<unsigned long long> uid)
{
    if (uid.has_value())
        assignmentState.setCubelAssignment (*uid, role);
    dismiss();
}

// GCC sees the list's iterator registration during the call as a dangling
// pointer; the list removes it again before the call returns.
#if defined(__GNUC__) && ! defined(__clang__) && __GNUC__ >= 12
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
void HardwareAssignmentController::dismiss()
{
    requestDismissal();
}
#if defined(__GNUC__) && ! defined(__clang__) && __GNUC__ >= 12
 #pragma GCC diagnostic pop
#endif

void HardwareAssignmentController::clearRequested (unsigned long long uid)
{
    assignmentState.setCubelAssignment (uid, Role::synthPlayer);
    auto& topology = selectorController.getTopologyController();
    topology.setCurrentAssignments (getAssignments());
    topology.refreshLocks();
}

juce::Array<CubelsTopologyAssignment> HardwareAssignmentController::getAssignments() const
{
    juce::Array<CubelsTopologyAssignment> marks;
    for (auto marked : { Role::synthMacroControl, Role::chordControl, Role::argeggiatorControl, Role::vodivMacroControl, Role::grooveGenControl })
        for (auto uid : assignmentState.getAssignedUids (marked))
            marks.add ({ uid, getRoleColour (colours, marked), getImageForAssignment (marked) });
    return marks;
}

juce::Drawable* HardwareAssignmentController::getImageForAssignment (Role r)
{
    for (const auto& entry : getAssignmentImages())
        if (entry.role == r)
            return entry.image.get();
    return nullptr;
}

juce::Colour HardwareAssignmentController::getRoleColour (const OstrelGUIColours& c, Role r)
{
    switch (r)
    {
        case Role::synthMacroControl: return c.main.first;
        case Role::vodivMacroControl: return EffectColours::vodiv;
        case Role::argeggiatorControl: return EffectColours::arp;
        case Role::chordControl: return EffectColours::chord;
        case Role::grooveGenControl: return EffectColours::grooveGen;
        case Role::general: return c.main.second;
        case Role::none:
        case Role::synthPlayer:
        case Role::liveCubel: return juce::Colours::transparentBlack;
    }
    return {};
}

void HardwareAssignmentController::updateColours()
{
    gui::setColours (view, { { gui::ColourKind::accent, colours.main.first } });
}
} // namespace kavi
