#include "Fixture.h"

#include "kavi_gui/lists/ListPanel.h"
#include "kavi_gui/lists/SettingsListPanel.h"

#include <gtest/gtest.h>

namespace kavi::gui
{
namespace
{
/** A row of fixed height that records its selection. */
struct Row : SelectableItem
{
    explicit Row (int h = 30) : height (h) {}
    bool isSelected() const override { return selected; }
    void setSelected (bool s) override { selected = s; }
    bool selected = false;
    int height;
};

struct SizedRow : Row, DesiredSize
{
    using Row::Row;
    juce::Rectangle<float> getDesiredSize() const override { return { 0.0f, 0.0f, 50.0f, (float) height }; }
};

struct Notices : SelectionTracker<SizedRow>::Listener
{
    void itemSelectedStateChanged (SelectionTracker<SizedRow>&, SizedRow& r) override { log.add ("state " + juce::String (r.height) + (r.selected ? " on" : " off")); }
    void singleItemModeSelectionChanged (SelectionTracker<SizedRow>&, int index) override { log.add ("single " + juce::String (index)); }
    juce::StringArray log;
};

/** A panel of rows 30 high (plus default margins of 16) in a 100 x 100 view. */
struct Rows
{
    explicit Rows (SelectionType type, int n = 10) : panel (ListPanelAxis::vertical, type)
    {
        auto& list = panel.getListPanel();
        for (int i = 0; i < n; ++i)
        {
            auto* row = new SizedRow (30 + i);
            panel.getSelectionTracker().trackItem (*row);
            list.addItem (row);
        }
        panel.setBounds (0, 0, 100, 100);
        panel.resized();
        panel.getSelectionTracker().addListener (&notices);
    }
    ~Rows() { panel.getSelectionTracker().removeListener (&notices); }

    SizedRow& row (int i) { return *panel.getListPanel().getContent().items[i]; }
    int viewY() { return panel.getListPanel().getViewport().getViewPositionY(); }

    SelectableListPanel<SizedRow> panel;
    Notices notices;
};
} // namespace

TEST (ListPanel, MeasuresScrollsAndCullsRows)
{
    ListPanel<SizedRow> empty (ListPanelAxis::vertical);
    EXPECT_EQ (empty.getContent().getDesiredHeightForWidth (100.0f), 6.0f);
    empty.setBounds (0, 0, 0, 50);
    empty.resized(); // no size: no layout
    EXPECT_EQ (empty.getContent().getWidth(), 0);

    Rows rows (SelectionType::single);
    auto& list = rows.panel.getListPanel();
    EXPECT_EQ (list.getContent().getWidth(), 90); // scroll-bar thickness taken off
    EXPECT_TRUE (rows.row (0).isVisible());
    EXPECT_FALSE (rows.row (9).isVisible());

    list.scrollItemIntoView (9);
    EXPECT_EQ (rows.viewY() + 100, rows.row (9).getBottom());
    EXPECT_TRUE (rows.row (9).isVisible());
    EXPECT_FALSE (rows.row (0).isVisible());
    list.scrollItemIntoView (42); // out of range: nothing
    list.scrollItemIntoView (0);
    EXPECT_EQ (rows.viewY(), rows.row (0).getY());

    // Laying out again keeps the scroll offset, clamped to the new content.
    list.scrollItemIntoView (5);
    const auto offset = rows.viewY();
    list.addItem (new SizedRow (20));
    rows.panel.resized();
    EXPECT_EQ (rows.viewY(), offset);
    rows.panel.getSelectionTracker().untrackAllItems(); // owners untrack before deleting rows
    list.clearItems();
    rows.panel.resized();
    EXPECT_EQ (rows.viewY(), 0);
}

TEST (SelectionTracker, SingleSelectionByClicks)
{
    Rows rows (SelectionType::single);
    auto& tracker = rows.panel.getSelectionTracker();
    tracker.mouseUp (browsertest::mouseUpOn (rows.panel)); // not a row: ignored
    EXPECT_TRUE (rows.notices.log.isEmpty());

    tracker.mouseUp (browsertest::mouseUpOn (rows.row (0)));
    EXPECT_TRUE (rows.row (0).selected);
    EXPECT_EQ (rows.notices.log, juce::StringArray ("single 0", "state 30 on"));

    rows.notices.log.clear();
    tracker.mouseUp (browsertest::mouseUpOn (rows.row (0))); // the selected row: nothing
    EXPECT_TRUE (rows.notices.log.isEmpty());

    tracker.mouseUp (browsertest::mouseUpOn (rows.row (1), { 14.0f, 0.0f })); // 14 pixels is still a click
    EXPECT_EQ (rows.notices.log, juce::StringArray ("state 30 off", "single 1", "state 31 on"));
    EXPECT_FALSE (rows.row (0).selected);
    EXPECT_EQ (tracker.getSelectedIndex(), 1);

    rows.notices.log.clear();
    tracker.mouseUp (browsertest::mouseUpOn (rows.row (0), { 0.0f, 15.0f })); // a drag
    EXPECT_TRUE (rows.notices.log.isEmpty());
    EXPECT_TRUE (rows.row (1).selected);

    // Selecting in code leaves the earlier row selected; silent changes send nothing.
    tracker.setItemSelected (rows.row (2), true, juce::dontSendNotification);
    EXPECT_TRUE (rows.row (1).selected);
    EXPECT_EQ (tracker.getSelectedIndex(), 2);
    tracker.setItemSelected (rows.row (2), true, juce::sendNotificationSync);
    EXPECT_TRUE (rows.notices.log.isEmpty());

    tracker.selectOnlyItemAt (3);
    EXPECT_TRUE (rows.row (3).selected);
    EXPECT_FALSE (rows.row (2).selected);
    EXPECT_EQ (rows.notices.log, juce::StringArray ("state 32 off", "single 3", "state 33 on"));
    tracker.selectOnlyItemAt (99);
    EXPECT_FALSE (rows.row (3).selected);
    EXPECT_EQ (tracker.getSelectedIndex(), -1);
}

TEST (SelectionTracker, MultipleSelectionTogglesEachClick)
{
    Rows rows (SelectionType::multiple, 3);
    auto& tracker = rows.panel.getSelectionTracker();

    tracker.mouseUp (browsertest::mouseUpOn (rows.row (0)));
    tracker.mouseUp (browsertest::mouseUpOn (rows.row (1)));
    tracker.mouseUp (browsertest::mouseUpOn (rows.row (0)));
    EXPECT_EQ (rows.notices.log, juce::StringArray ("state 30 on", "state 31 on", "state 30 off"));
    EXPECT_TRUE (rows.row (1).selected);
    rows.panel.getSelectionTracker().clearSingleSelection(); // nothing in multiple mode
    EXPECT_TRUE (rows.row (1).selected);
}

TEST (ContentComponent, HoldsOwnedOrBorrowedContent)
{
    ContentComponent<juce::Component> empty;
    EXPECT_EQ (empty.getDesiredSize(), juce::Rectangle<float>());
    empty.setSize (10, 10); // nothing to lay out

    SizedRow borrowed (25);
    {
        ContentComponent<SizedRow> holder (&borrowed, false, false, false);
        bool self = true, children = false;
        borrowed.getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
        EXPECT_TRUE (children);
        holder.setSize (40, 20);
        EXPECT_EQ (borrowed.getBounds(), juce::Rectangle<int> (0, 0, 40, 20));
        EXPECT_EQ (holder.getDesiredSize().getHeight(), 25.0f);
    }
    EXPECT_EQ (borrowed.getParentComponent(), nullptr); // not deleted, just released

    juce::Component::SafePointer<juce::Component> owned (new juce::Component());
    {
        ContentComponent<juce::Component> holder (owned.getComponent(), true, true, true);
        EXPECT_EQ (holder.getDesiredSize(), juce::Rectangle<float>());
    }
    EXPECT_EQ (owned.getComponent(), nullptr);
}

TEST (SettingsListPanel, RowsSizeAndShadeThemselves)
{
    SettingsListPanel::Item tiny (juce::String(), false);
    EXPECT_GE (tiny.getFlexItem().height, 20.0f);
    EXPECT_FALSE (tiny.label.isEnabled());
    tiny.setSelected (true);
    EXPECT_TRUE (tiny.label.isEnabled());

    SettingsListPanel panel (SelectionType::single);
    auto& inner = panel.getSelectableListPanel();
    for (auto* text : { "In 1", "In 2" })
    {
        auto* row = new SettingsListPanel::Item (text, false);
        inner.getSelectionTracker().trackItem (*row);
        inner.getListPanel().addItem (row);
    }
    panel.setBounds (0, 0, 200, 100);
    inner.resized();
    auto& first = *inner.getListPanel().getContent().items[0];
    EXPECT_EQ (first.getX(), 6); // padding 3 + margin 3
    EXPECT_EQ (first.label.getX(), 12);

    // A disabled row keeps its fill at alpha 0x33 whatever the mouse does.
    first.setEnabled (false);
    juce::Image image (juce::Image::ARGB, first.getWidth(), first.getHeight(), true);
    juce::Graphics g (image);
    first.paint (g);
    EXPECT_EQ (image.getPixelAt (first.getWidth() / 2, first.getHeight() / 2).getAlpha(), 0x33);
}
} // namespace kavi::gui
