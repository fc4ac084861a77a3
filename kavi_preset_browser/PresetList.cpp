#include "kavi_preset_browser/PresetList.h"

#include "kavi_gui/Icons.h"
#include "kavi_gui/SynthLogoHelpers.h"
#include "kavi_sound_library/PresetParser.h"

#include <unordered_map>

namespace kavi::PresetList
{
namespace
{
bool sameUidKey (const Preset& a, const Preset& b) { return a.uidHigh == b.uidHigh && a.uidLow == b.uidLow; }

struct UidKey
{
    juce::int64 high, low;
    bool operator== (const UidKey& o) const noexcept { return high == o.high && low == o.low; }
};

struct UidKeyHash
{
    size_t operator() (const UidKey& k) const noexcept { return std::hash<juce::int64>() (k.high) * 31u ^ std::hash<juce::int64>() (k.low); }
};

UidKey keyOf (const Preset& p) { return { p.uidHigh, p.uidLow }; }
} // namespace

//==============================================================================
ListItem::ListItem (const Preset& p) : gui::ListItem (p.name), preset (p), is5D (PresetHelpers::is5DPreset (p))
{
    button.setClickingTogglesState (true);
    mainLabel.justification = juce::Justification::centredLeft;
    minHeight = 22.0f;
    horizontalPadding = 11.0f;
    verticalPadding = 6.0f;
    stateColour = gui::ColourKind::onControl;
}

juce::String ListItem::getChipText (TagKind kind) const
{
    switch (kind)
    {
        case TagKind::sourceType: return preset.tags.size() > 1 ? preset.tags[1] : juce::String();
        case TagKind::instrumentType: return preset.tags.size() > 0 ? preset.tags[0] : juce::String();
        case TagKind::dimensions: return is5D ? "MPE" : "Standard";
    }
    return {};
}

void ListItem::setTagKind (std::optional<TagKind> kind)
{
    if (! kind.has_value())
    {
        leading.emplace<std::monostate>();
        resized();
        return;
    }

    const auto data = PresetBrowser::FilterTagData::getDataForTag (getChipText (*kind));
    juce::Component* chip = nullptr;
    gui::ThemeHolder* holder = nullptr;
    if (*kind == TagKind::dimensions)
    {
        auto& icon = leading.emplace<gui::IconComponent> (data.icon);
        icon.colourKind = gui::ColourKind::text;
        chip = &icon;
        holder = &icon;
    }
    else
    {
        auto& label = leading.emplace<gui::Label> (gui::TypefaceKind::label, data.name, juce::String(), juce::Justification::centredLeft);
        label.justification = juce::Justification::centred;
        label.colourKind = gui::ColourKind::text;
        chip = &label;
        holder = &label;
    }

    chip->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*chip);
    gui::setColours (*holder, { { gui::ColourKind::text, data.colour } });
    resized();
}

juce::FlexItem ListItem::getFlexItem() const
{
    juce::FlexItem item;
    item.order = 0;
    item.flexGrow = 0.0f;
    item.flexShrink = 1.0f;
    item.flexBasis = 0.0f;
    item.alignSelf = juce::FlexItem::AlignSelf::stretch;
    item.width = juce::FlexItem::notAssigned;
    item.maxWidth = juce::FlexItem::notAssigned;
    item.maxHeight = juce::FlexItem::notAssigned;
    item.minWidth = 0.0f;
    item.minHeight = 0.0f;
    item.height = getDesiredSize().getHeight() + 4.0f;
    item.margin = juce::FlexItem::Margin (2.0f, 0.0f, 2.0f, 0.0f);
    return item;
}

//==============================================================================
Group::Group (const juce::String& name, std::optional<juce::Image> l)
    : label (gui::TypefaceKind::label, name, juce::String(), juce::Justification::centredLeft), logo (std::move (l))
{
    addAndMakeVisible (label);
}

int Group::getHeaderHeight() const { return (label.getText().isNotEmpty() || logo.has_value()) ? 40 : 8; }

void Group::paint (juce::Graphics& g)
{
    if (g.getClipBounds().isEmpty())
        return;
    if (auto colours = getScheme<gui::ColourScheme>())
    {
        g.setColour (colours->get (gui::ColourKind::item));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
    }
    if (logo.has_value() && logo->isValid() && logo->getWidth() >= 1 && logo->getHeight() >= 1)
    {
        const int w = juce::jmax (getWidth() - 16, 0), h = juce::jmax (getHeight(), 0);
        const int header = juce::jmin (getHeaderHeight(), h);
        const int x = (juce::jmin (w, 26) - 26) / 2 + 8;
        const int y = (juce::jmin (header, h) - 26) / 2;
        g.drawImage (*logo, { (float) x, (float) y, 26.0f, 26.0f }, juce::RectanglePlacement::stretchToFit);
    }
}

void Group::resized()
{
    const int w = juce::jmax (getWidth() - 16, 0), h = juce::jmax (getHeight(), 0);
    const int header = juce::jmin (getHeaderHeight(), h);
    label.setBounds (juce::jmin (w, 34) + 8, 0, w - juce::jmin (w, 34), header);

    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::column;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.alignContent = juce::FlexBox::AlignContent::stretch;
    box.alignItems = juce::FlexBox::AlignItems::stretch;
    box.justifyContent = juce::FlexBox::JustifyContent::flexStart;
    for (auto& row : items)
    {
        auto flexItem = row->getFlexItem();
        flexItem.associatedComponent = row.get();
        box.items.add (flexItem);
    }
    box.performLayout (juce::Rectangle<int> (8, header, w, juce::jmax (getHeight() - header - 4, 0)).toFloat());
}

juce::Rectangle<float> Group::getDesiredSize() const
{
    float height = (label.getText().isNotEmpty() || logo.has_value()) ? 48.0f : 16.0f;
    for (auto& row : items)
        height += 2.0f + row->getDesiredSize().getHeight();
    return { 0.0f, 0.0f, -1.0f, height };
}

juce::FlexItem Group::getFlexItem() const
{
    juce::FlexItem item;
    item.order = 0;
    item.flexGrow = 0.0f;
    item.flexShrink = 1.0f;
    item.flexBasis = 0.0f;
    item.alignSelf = juce::FlexItem::AlignSelf::stretch;
    item.width = juce::FlexItem::notAssigned;
    item.maxWidth = juce::FlexItem::notAssigned;
    item.maxHeight = juce::FlexItem::notAssigned;
    item.minWidth = 0.0f;
    item.minHeight = 0.0f;
    item.height = getDesiredSize().getHeight();
    item.margin = juce::FlexItem::Margin (3.0f);
    return item;
}

//==============================================================================
ListView::ListView()
{
    listPanel.showScrollBar();
    addAndMakeVisible (listPanel);
    tracker.addListener (this);
}

ListView::~ListView()
{
    tracker.removeListener (this);
    pendingVisibleItem = nullptr;
}

void ListView::clearAllItems()
{
    tracker.untrackAllItems();
    listPanel.clearItems();
    listPanel.resized();
}

void ListView::resized()
{
    listPanel.setBounds (getLocalBounds());
    if (auto* pending = pendingVisibleItem.get())
        ensureItemIsVisible (*pending);
}

void ListView::singleItemModeSelectionChanged (gui::SelectionTracker<ListItem>& t, int index)
{
    if (juce::isPositiveAndBelow (index, t.getNumTrackedItems()))
        ensureItemIsVisible (*t.getTrackedItem (index));
}

void ListView::ensureItemIsVisible (gui::SelectableItem& row)
{
    if (getWidth() == 0 || getHeight() == 0)
    {
        pendingVisibleItem = &row;
        return;
    }
    pendingVisibleItem = nullptr;

    auto* section = row.getParentComponent();
    if (section == nullptr)
        return;

    auto& viewport = listPanel.getViewport();
    const int y = row.getY() + section->getY();
    const int top = viewport.getViewPositionY();
    const int height = viewport.getViewHeight();
    if (y < top)
        viewport.setViewPosition (viewport.getViewPositionX(), y);
    else if (y + row.getHeight() > top + height)
        viewport.setViewPosition (viewport.getViewPositionX(), y + row.getHeight() - height);
}

//==============================================================================
ListController::ListController (DataSource& ds,
                                Analytics& a,
                                ListView& lv,
                                std::function<void (const Preset&)> onSelected,
                                const juce::String& prefix,
                                const juce::String& heartTooltip)
    : dataSource (ds),
      analytics (a),
      listView (lv),
      onPresetSelected (std::move (onSelected)),
      analyticsPrefix (prefix),
      favouriteTooltip (heartTooltip),
      trackers (a)
{
    listView.addMouseListener (this, true);
    listView.tracker.addListener (this);
    dataSource.addListener (this);
}

ListController::~ListController()
{
    listView.removeMouseListener (this);
    listView.tracker.removeListener (this);
    dataSource.removeListener (this);
    heartTrackers.clear();
    trackers.clear();
    listView.clearAllItems();
}

void ListController::presetListDataUpdated()
{
    updateList (dataSource.getData());
    selectPreset (currentPreset);
}

std::unique_ptr<ListItem> ListController::makeRow (const Data::Item& item)
{
    auto row = std::make_unique<ListItem> (item.preset);
    row->setTooltip (item.preset.description.isNotEmpty() ? item.preset.description : "No description available for this preset");
    row->button.setTooltip (favouriteTooltip);
    row->button.getToggleStateValue().referTo (item.isFavourite);
    row->setTagKind (tagKind);
    heartTrackers[row.get()] = std::make_unique<PresetBrowser::Tracking::ButtonTracker> (
        trackers.config, row->button, PresetBrowser::Tracking::ButtonTracker::Mode::toggledOn, analyticsPrefix + "_favourite_tagged",
        std::vector<PresetBrowser::Tracking::NameValuePair> { PresetBrowser::Tracking::makePair ("preset_name", item.preset.name) });
    return row;
}

void ListController::refreshRow (ListItem& row, const Data::Item& item)
{
    const bool tagsChanged = row.preset.tags != item.preset.tags;
    const bool nameChanged = row.preset.name != item.preset.name;
    row.preset = item.preset;
    row.is5D = PresetHelpers::is5DPreset (item.preset);
    row.setTooltip (item.preset.description.isNotEmpty() ? item.preset.description : "No description available for this preset");
    row.button.getToggleStateValue().referTo (item.isFavourite);
    if (nameChanged)
    {
        row.mainLabel.setText (item.preset.name);
        heartTrackers[&row] = std::make_unique<PresetBrowser::Tracking::ButtonTracker> (
            trackers.config, row.button, PresetBrowser::Tracking::ButtonTracker::Mode::toggledOn, analyticsPrefix + "_favourite_tagged",
            std::vector<PresetBrowser::Tracking::NameValuePair> { PresetBrowser::Tracking::makePair ("preset_name", item.preset.name) });
    }
    if (tagsChanged && tagKind.has_value())
        row.setTagKind (tagKind);
}

void ListController::updateList (const Data& data)
{
    auto& tracker = listView.tracker;
    auto& panel = listView.listPanel;
    auto& sections = panel.getContent().items;

    // The selection is restored by the selectPreset that follows a data change.
    tracker.clearSingleSelection();
    tracker.untrackAllItems();

    // Take the current sections and rows out of the panel, keyed for reuse.
    std::vector<std::unique_ptr<Group>> oldSections;
    for (int i = sections.size(); --i >= 0;)
        oldSections.emplace_back (sections.removeAndReturn (i));
    std::reverse (oldSections.begin(), oldSections.end());

    std::unordered_multimap<UidKey, std::unique_ptr<ListItem>, UidKeyHash> oldRows;
    for (auto& section : oldSections)
    {
        for (auto& row : section->items)
        {
            section->removeChildComponent (row.get());
            auto key = keyOf (row->preset);
            oldRows.emplace (key, std::move (row));
        }
        section->items.clear();
    }

    for (auto& g : data.groups)
    {
        // Reuse the first unused section of the same name.
        std::unique_ptr<Group> section;
        for (auto& old : oldSections)
        {
            if (old != nullptr && old->label.getText() == g.name && old->logo.has_value() == g.name.isNotEmpty())
            {
                section = std::move (old);
                break;
            }
        }
        if (section == nullptr)
        {
            if (g.name.isNotEmpty())
            {
                const auto record = gui::SynthLogoHelpers::getDataForSynth (g.name);
                juce::Image image;
                if (record.logoData != nullptr && record.logoSize > 0)
                    image = juce::ImageCache::getFromMemory (record.logoData, (int) record.logoSize);
                section = std::make_unique<Group> (g.name, image);
            }
            else
            {
                section = std::make_unique<Group> (juce::String(), std::nullopt);
            }
        }

        for (auto& item : g.items)
        {
            std::unique_ptr<ListItem> row;
            auto range = oldRows.equal_range (keyOf (item.preset));
            for (auto it = range.first; it != range.second; ++it)
            {
                if (it->second->preset.uid == item.preset.uid)
                {
                    row = std::move (it->second);
                    oldRows.erase (it);
                    break;
                }
            }
            if (row != nullptr)
                refreshRow (*row, item);
            else
                row = makeRow (item);

            section->addAndMakeVisible (*row);
            tracker.trackItem (*row);
            section->items.push_back (std::move (row));
        }

        panel.addItem (section.release());
    }

    // Rows and sections that stay out of the list go now.
    for (auto& entry : oldRows)
        heartTrackers.erase (entry.second.get());
    oldRows.clear();
    oldSections.clear();

    for (auto* section : sections)
        section->resized();
    panel.resized();
}

void ListController::selectPreset (const Preset& preset)
{
    auto& tracker = listView.tracker;
    ListItem* found = nullptr;
    for (int i = 0; i < tracker.getNumTrackedItems(); ++i)
    {
        auto* row = tracker.getTrackedItem (i);
        if (sameUidKey (row->preset, preset))
        {
            found = row;
            break;
        }
    }

    if (found != nullptr)
    {
        if (! found->isSelected())
        {
            tracker.clearSingleSelection();
            tracker.setItemSelected (*found, true, juce::sendNotificationSync);
        }
    }
    else
    {
        tracker.clearSingleSelection();
    }

    updateSelectedPreset (preset, juce::dontSendNotification);
}

void ListController::updateSelectedPreset (const Preset& preset, juce::NotificationType notification)
{
    if (sameUidKey (preset, currentPreset) && preset.soundpackId == currentPreset.soundpackId)
        return;

    previousPreset = currentPreset;
    currentPreset = preset;
    if (notification != juce::dontSendNotification && onPresetSelected)
        onPresetSelected (currentPreset);
}

void ListController::setTagKind (std::optional<ListItem::TagKind> kind)
{
    tagKind = kind;
    for (auto* section : listView.listPanel.getContent().items)
        for (auto& row : section->items)
            row->setTagKind (kind);
}

void ListController::singleItemModeSelectionChanged (gui::SelectionTracker<ListItem>& tracker, int index)
{
    if (! juce::isPositiveAndBelow (index, tracker.getNumTrackedItems()))
        return;
    if (auto* row = tracker.getTrackedItem (index))
        updateSelectedPreset (row->preset, juce::sendNotification);
}

void ListController::mouseUp (const juce::MouseEvent& e)
{
    auto* row = dynamic_cast<ListItem*> (e.eventComponent);
    if (row == nullptr)
        return;

    analytics.logEvent (analyticsPrefix + "_selected",
                        { PresetBrowser::Tracking::makePair ("preset_name", row->mainLabel.getText()),
                          PresetBrowser::Tracking::makePair ("prev_preset_name", previousPreset.name) },
                        {});
}
} // namespace kavi::PresetList
