#pragma once

// The few operations the settings pages perform on a settings list box.

#include "kavi_gui/lists/SettingsListPanel.h"

namespace kavi::settings
{
using RowTracker = gui::SelectionTracker<SettingsListPanel::Item>;

inline RowTracker& getTracker (SettingsListPanel& panel) { return panel.getSelectableListPanel().getSelectionTracker(); }
inline gui::ListPanel<SettingsListPanel::Item>& getList (SettingsListPanel& panel) { return panel.getSelectableListPanel().getListPanel(); }

/** Lays the rows out again (after a rebuild). */
inline void layoutRows (SettingsListPanel& panel) { panel.getSelectableListPanel().resized(); }

/** Untracks and deletes every row, then lays the empty list out. */
inline void clearRows (SettingsListPanel& panel)
{
    getTracker (panel).untrackAllItems();
    getList (panel).clearItems();
    getList (panel).getContent().resized();
}

/** Tracks a new row and appends it to the list as a visible child. */
inline SettingsListPanel::Item& addRow (SettingsListPanel& panel, const juce::String& text, bool selected)
{
    auto* row = new SettingsListPanel::Item (text, selected);
    getTracker (panel).trackItem (*row);
    getList (panel).addItem (row);
    return *row;
}

/** The row's index in the list's content, -1 when it is not there. */
inline int indexOfRow (SettingsListPanel& panel, const SettingsListPanel::Item& row)
{
    auto& content = getList (panel).getContent();
    for (int i = 0; i < content.getNumItems(); ++i)
        if (content.getItemAtIndex (i) == &row)
            return i;
    return -1;
}

/** The row's index among the tracked rows, -1 when it is not tracked. */
inline int indexOfTrackedRow (SettingsListPanel& panel, const SettingsListPanel::Item& row)
{
    auto& tracker = getTracker (panel);
    for (int i = 0; i < tracker.getNumTrackedItems(); ++i)
        if (tracker.getTrackedItem (i) == &row)
            return i;
    return -1;
}
} // namespace kavi::settings
