#include "kavi_ostrel_plugin_cards/cards/effects/VodivViewController.h"

#include "kavi_ostrel_gui_framework/MainViewAttachments.h"

namespace kavi
{
//==============================================================================
PresetComboPadController::PresetComboPadController (XYPad& pad, params::Vodiv::Instance& s) : slot (s)
{
    // The switch is held before the attachment writes X and Y for the same press.
    connection = pad.onInteraction.connect ([this] (XYPad&, XYPad::InteractionKind kind, juce::Point<float>) {
        touched (kind);
    });
    attachment = std::make_unique<XYPadAttachment> (pad, *slot.x, *slot.y, XYPadAttachment::ConstrainYAxis::yes);
}

PresetComboPadController::~PresetComboPadController()
{
    attachment.reset();
    connection = ScopedConnection();
    if (touching)
        touched (XYPad::InteractionKind::up);
}

void PresetComboPadController::touched (XYPad::InteractionKind kind)
{
    auto* active = slot.active;
    if (active == nullptr)
        return;

    if (kind == XYPad::InteractionKind::down)
    {
        if (touching)
            return;
        touching = true;
        if (slot.activeHolds == 0)
        {
            active->beginChangeGesture();
            active->setValueNotifyingHost (1.0f);
            slot.gestureOpen = true;
        }
        ++slot.activeHolds;
        return;
    }

    if (kind != XYPad::InteractionKind::up || ! touching)
        return;

    touching = false;
    const int before = slot.activeHolds;
    slot.activeHolds = juce::jmax (0, slot.activeHolds - 1);
    if (before <= 1 && active->isOn())
    {
        if (! slot.gestureOpen)
            active->beginChangeGesture();
        active->setValueNotifyingHost (0.0f);
        active->endChangeGesture();
        slot.gestureOpen = false;
    }
}

//==============================================================================
VodivViewController::VodivViewController (VodivGUIState& g, MultiVodivManager& m, params::Vodiv& p,
                                          PresetList::DataSource& d, VodivCard& c, Analytics&)
    : guiState (g), manager (m), parameters (p), dataSource (d), card (c)
{
    auto& multi = card.dualView.multi;
    auto& single = card.dualView.single;
    auto& tree = guiState.getGUIState().state;

    for (int i = 0; i < VodivLayout::numSlots; ++i)
    {
        auto& slot = parameters.instances[(size_t) i];
        if (slot.x != nullptr && slot.y != nullptr)
        {
            padControllers.push_back (std::make_unique<PresetComboPadController> (multi.pads[(size_t) i], slot));
            padControllers.push_back (std::make_unique<PresetComboPadController> (single.pads[(size_t) i], slot));
        }

        latchHeld[(size_t) i] = static_cast<bool> (tree[VodivGUIState::getVodivLatchId (i)]);

        for (PresetAndLatch* controls : { static_cast<PresetAndLatch*> (&multi.controls[(size_t) i]),
                                          static_cast<PresetAndLatch*> (&single.controls[(size_t) i]) })
        {
            controls->latchButton.onClick = [this, i, controls] {
                guiState.getGUIState().state.setProperty (VodivGUIState::getVodivLatchId (i),
                                                          controls->latchButton.getToggleState(), nullptr);
            };
            controls->presetButton.onClick = [this, i, controls] { openPresetMenu (i, controls->presetButton); };
        }

        single.controls[(size_t) i].showButton.onClick = [this, i] {
            guiState.getGUIState().state.setProperty (guiState.indexId, i, nullptr);
        };
    }

    card.topCentre.multiTab.onClick = [this] {
        if (card.topCentre.multiTab.getToggleState())
            guiState.getGUIState().state.setProperty (guiState.modeId, (int) DualVodivView::Mode::multi, nullptr);
    };
    card.topCentre.singleTab.onClick = [this] {
        if (card.topCentre.singleTab.getToggleState())
            guiState.getGUIState().state.setProperty (guiState.modeId, (int) DualVodivView::Mode::single, nullptr);
    };

    connections.push_back (guiState.onModeChanged.connect ([this] (VodivGUIState&) { showMode(); }));
    connections.push_back (guiState.onIndexChanged.connect ([this] (VodivGUIState&) { showIndex(); }));
    connections.push_back (guiState.onLatchChanged.connect ([this] (int slot, bool on) { showLatch (slot, on); }));
    connections.push_back (manager.onPresetChanged.connect ([this] (int, const juce::String&) { showPresetNames(); }));
    dataSource.addListener (this);

    showMode();
    showIndex();
    for (int i = 0; i < VodivLayout::numSlots; ++i)
        showLatch (i, latchHeld[(size_t) i]);
    showPresetNames();
}

VodivViewController::~VodivViewController()
{
    dataSource.removeListener (this);
    connections.clear();
    padControllers.clear();

    auto clear = [] (juce::Button& b) { b.onClick = nullptr; };
    clear (card.topCentre.multiTab);
    clear (card.topCentre.singleTab);
    for (int i = 0; i < VodivLayout::numSlots; ++i)
    {
        for (PresetAndLatch* controls : { static_cast<PresetAndLatch*> (&card.dualView.multi.controls[(size_t) i]),
                                          static_cast<PresetAndLatch*> (&card.dualView.single.controls[(size_t) i]) })
        {
            clear (controls->latchButton);
            clear (controls->presetButton);
        }
        clear (card.dualView.single.controls[(size_t) i].showButton);
    }
}

void VodivViewController::showMode()
{
    const int stored = static_cast<int> (guiState.getGUIState().state[guiState.modeId]);
    const auto mode = stored == (int) DualVodivView::Mode::single ? DualVodivView::Mode::single : DualVodivView::Mode::multi;
    card.dualView.setMode (mode);
    card.topCentre.multiTab.setToggleState (mode == DualVodivView::Mode::multi, juce::dontSendNotification);
    card.topCentre.singleTab.setToggleState (mode == DualVodivView::Mode::single, juce::dontSendNotification);
}

void VodivViewController::showIndex()
{
    card.dualView.single.setShownSlot (static_cast<int> (guiState.getGUIState().state[guiState.indexId]));
}

void VodivViewController::showLatch (int slot, bool on)
{
    if (! juce::isPositiveAndBelow (slot, VodivLayout::numSlots))
        return;

    card.dualView.multi.controls[(size_t) slot].latchButton.setToggleState (on, juce::dontSendNotification);
    card.dualView.single.controls[(size_t) slot].latchButton.setToggleState (on, juce::dontSendNotification);

    // A latch is one hold of the slot's switch, taken and given up once per change.
    if (latchHeld[(size_t) slot] == on)
        return;
    latchHeld[(size_t) slot] = on;
    parameters.instances[(size_t) slot].setLatchActive (on);
}

juce::String VodivViewController::getPresetName (int slot) const
{
    const auto uid = manager.getPresetUid (slot);
    if (uid.isEmpty())
        return {};
    for (const auto& group : dataSource.getData().groups)
        for (const auto& item : group.items)
            if (item.preset.uid == uid)
                return item.preset.name;
    return {};
}

void VodivViewController::showPresetNames()
{
    for (int i = 0; i < VodivLayout::numSlots; ++i)
    {
        const auto name = getPresetName (i);
        for (auto* button : { &card.dualView.multi.controls[(size_t) i].presetButton,
                              &card.dualView.single.controls[(size_t) i].presetButton })
        {
            button->text = name;
            button->repaint();
        }
    }
}

void VodivViewController::presetListDataUpdated()
{
    showPresetNames();
}

void VodivViewController::choosePreset (int slot, const Preset& preset)
{
    if (! juce::isPositiveAndBelow (slot, VodivLayout::numSlots))
        return;
    manager.setPreset (slot, preset);
}

void VodivViewController::openPresetMenu (int slot, juce::Component& target)
{
    juce::PopupMenu menu;
    std::vector<Preset> presets;
    const auto current = manager.getPresetUid (slot);
    for (const auto& group : dataSource.getData().groups)
    {
        juce::PopupMenu* into = &menu;
        juce::PopupMenu sub;
        const bool grouped = group.name.isNotEmpty() && dataSource.getData().groups.size() > 1;
        if (grouped)
            into = &sub;
        for (const auto& item : group.items)
        {
            presets.push_back (item.preset);
            into->addItem ((int) presets.size(), item.preset.name, true, item.preset.uid == current);
        }
        if (grouped)
            menu.addSubMenu (group.name, sub);
    }
    if (presets.empty())
        return;

    auto alive = std::make_shared<bool> (true);
    menuAlive = alive;
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target),
                        [this, slot, presets = std::move (presets), weak = std::weak_ptr<bool> (alive)] (int result) {
                            if (weak.expired() || result <= 0 || result > (int) presets.size())
                                return;
                            choosePreset (slot, presets[(size_t) result - 1]);
                        });
}
} // namespace kavi
