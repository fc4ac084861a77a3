#pragma once

#include "kavi_gui/Content.h"
#include "kavi_gui/ListItem.h"
#include "kavi_gui/ListPanelLAF.h"
#include "kavi_core_framework/signals/PolicyMulticallback.h"

#include <functional>

namespace kavi::gui
{
enum class SelectionType : std::int32_t
{
    single = 0,
    multiple = 1
};

/** A viewport that reports every change of its visible area. */
class NotifyingViewport : public juce::Viewport
{
public:
    explicit NotifyingViewport (std::function<void (juce::Rectangle<int>)> fn)
        : juce::Viewport (juce::String()), onVisibleAreaChanged (std::move (fn))
    {
    }

    void visibleAreaChanged (const juce::Rectangle<int>& area) override
    {
        if (onVisibleAreaChanged)
            onVisibleAreaChanged (area);
    }

    std::function<void (juce::Rectangle<int>)> onVisibleAreaChanged;
};

/** A scrolling list of rows along one axis. Rows outside the visible area
    are hidden whenever the visible area changes. */
template <typename T>
class ListPanel : public juce::Component
{
public:
    explicit ListPanel (ListPanelAxis axisToUse)
        : laf ([this] { return 2 * content.margin; }),
          content (axisToUse),
          viewport ([this] (juce::Rectangle<int>) { cullRows(); })
    {
        content.margin = 3;
        viewport.setScrollBarsShown (false, false, true, true);
        viewport.setViewedComponent (&content, false);
        addAndMakeVisible (viewport);
        setLookAndFeel (&laf);
    }

    ~ListPanel() override { setLookAndFeel (nullptr); }

    void resized() override
    {
        if (getWidth() <= 0 || getHeight() <= 0)
            return;

        const auto vertical = content.axis == ListPanelAxis::vertical;
        const auto view = viewport.getViewArea();
        savedScrollPosition = vertical ? view.getY() : view.getX();

        viewport.setBounds (getLocalBounds());
        const int t = viewport.getScrollBarThickness();
        if (vertical)
        {
            const int w = getWidth() - t;
            content.setBounds (0, 0, w, (int) content.getDesiredHeightForWidth ((float) w));
        }
        else
        {
            const int h = getHeight() - t;
            content.setBounds (0, 0, (int) content.getDesiredWidthForHeight ((float) h), h);
        }
        content.resized(); // rows are measured again even when the size did not change

        if (vertical)
            viewport.setViewPosition (0, savedScrollPosition);
        else
            viewport.setViewPosition (savedScrollPosition, 0);
    }

    /** Scrolls the least needed to show the row at the index. */
    void scrollItemIntoView (int index)
    {
        auto* row = content.getItemAtIndex (index);
        if (row == nullptr)
            return;

        const auto bounds = row->getBoundsInParent();
        auto view = viewport.getViewArea();
        auto x = view.getX(), y = view.getY();
        if (bounds.getX() < view.getX())
            x = bounds.getX();
        else if (bounds.getRight() > view.getRight())
            x = bounds.getRight() - view.getWidth();
        viewport.setViewPosition (x, y);

        view = viewport.getViewArea();
        if (bounds.getY() < view.getY())
            y = bounds.getY();
        else if (bounds.getBottom() > view.getBottom())
            y = bounds.getBottom() - view.getHeight();
        viewport.setViewPosition (view.getX(), y);
    }

    Content<T>& getContent() noexcept { return content; }
    const Content<T>& getContent() const noexcept { return content; }
    NotifyingViewport& getViewport() noexcept { return viewport; }

    /** Appends a row (owned) as a visible child of the content. */
    void addItem (T* row)
    {
        content.items.add (row);
        content.addAndMakeVisible (row);
    }

    /** Deletes every row, last first. */
    void clearItems()
    {
        for (int i = content.items.size(); --i >= 0;)
            content.items.remove (i);
    }

    /** Removes one row (deleting it). */
    void removeItem (T* row) { content.items.removeObject (row); }

    void showScrollBar()
    {
        const auto vertical = content.axis == ListPanelAxis::vertical;
        viewport.setScrollBarsShown (vertical, ! vertical, vertical, ! vertical);
        viewport.resized();
        content.resized();
    }

    void setPadding (int padding)
    {
        content.margin = padding;
        content.resized();
    }

    int getPadding() const noexcept { return content.margin; }

    /** Shows exactly the rows that overlap the view area. */
    void cullRows()
    {
        const auto view = viewport.getViewArea();
        for (int i = 0; i < content.getNumItems(); ++i)
        {
            auto* row = content.getItemAtIndex (i);
            const auto b = row->getBounds();
            const bool overlap = ! b.isEmpty() && ! view.isEmpty() && b.getX() < view.getRight() && view.getX() < b.getRight()
                                 && b.getY() < view.getBottom() && view.getY() < b.getBottom();
            row->setVisible (overlap);
        }
    }

private:
    ListPanelLAF laf;
    Content<T> content;
    NotifyingViewport viewport;
    int savedScrollPosition = 0;

    JUCE_DECLARE_NON_COPYABLE (ListPanel)
};

/** Turns clicks on tracked rows into single or multiple selection. */
template <typename T>
class SelectionTracker : private juce::MouseListener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void itemSelectedStateChanged (SelectionTracker&, T&) {}
        virtual void singleItemModeSelectionChanged (SelectionTracker&, int) {}
    };

    explicit SelectionTracker (SelectionType t) : type (t) {}
    ~SelectionTracker() override { untrackAllItems(); }

    void trackItem (T& row)
    {
        row.addMouseListener (this, false);
        items.add (&row);
    }

    void untrackAllItems()
    {
        for (auto* row : items)
            row->removeMouseListener (this);
        items.clearQuick();
    }

    /** Forgets one row (before it is deleted); later indices move down. */
    void untrackItem (T& row)
    {
        const auto index = items.indexOf (&row);
        if (index < 0)
            return;
        row.removeMouseListener (this);
        items.remove (index);
        if (selectedIndex == index)
            selectedIndex = -1;
        else if (selectedIndex > index)
            --selectedIndex;
    }

    /** Moves a tracked row to a new index (keeps the selected index on the same row). */
    void moveTrackedItem (int from, int to)
    {
        if (from == to || ! juce::isPositiveAndBelow (from, items.size()) || ! juce::isPositiveAndBelow (to, items.size()))
            return;
        auto* selectedRow = juce::isPositiveAndBelow (selectedIndex, items.size()) ? items[selectedIndex] : nullptr;
        items.move (from, to);
        if (selectedRow != nullptr)
            selectedIndex = items.indexOf (selectedRow);
    }

    void setItemSelected (T& row, bool shouldBeSelected, juce::NotificationType notification)
    {
        if (row.isSelected() == shouldBeSelected)
            return;

        row.setSelected (shouldBeSelected);

        if (shouldBeSelected && type == SelectionType::single)
        {
            selectedIndex = items.indexOf (&row);
            if (notification != juce::dontSendNotification)
            {
                const auto index = selectedIndex;
                listeners.call ([this, index] (Listener& l) { l.singleItemModeSelectionChanged (*this, index); });
            }
        }

        if (notification == juce::dontSendNotification)
            return;

        listeners.call ([this, &row] (Listener& l) { l.itemSelectedStateChanged (*this, row); });
        onSelectionChanged (*this, row);
    }

    void selectOnlyItemAt (int index)
    {
        if (juce::isPositiveAndBelow (index, items.size()))
        {
            auto* row = items[index];
            if (! row->isSelected())
            {
                clearSingleSelection();
                setItemSelected (*row, true, juce::sendNotificationSync);
            }
        }
        else
        {
            clearSingleSelection();
        }
    }

    void clearSingleSelection()
    {
        if (type != SelectionType::single)
            return;

        if (juce::isPositiveAndBelow (selectedIndex, items.size()))
        {
            auto* row = items[selectedIndex];
            if (row->isSelected())
            {
                row->setSelected (false);
                listeners.call ([this, row] (Listener& l) { l.itemSelectedStateChanged (*this, *row); });
                onSelectionChanged (*this, *row);
            }
        }
        selectedIndex = -1;
    }

    int getNumTrackedItems() const noexcept { return items.size(); }
    T* getTrackedItem (int index) const noexcept { return items[index]; }
    int getSelectedIndex() const noexcept { return selectedIndex; }
    SelectionType getType() const noexcept { return type; }

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    PolicyMulticallback<kavi::detail::NoLockingPolicy, SelectionTracker&, T&> onSelectionChanged;

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (juce::roundToInt (e.getDistanceFromDragStart()) > 14)
            return;

        auto* row = dynamic_cast<T*> (e.eventComponent);
        if (row == nullptr)
            return;

        if (type == SelectionType::multiple)
        {
            setItemSelected (*row, ! row->isSelected(), juce::sendNotificationSync);
            return;
        }

        if (row->isSelected())
            return;

        clearSingleSelection();
        setItemSelected (*row, true, juce::sendNotificationSync);
    }

private:
    juce::ListenerList<Listener> listeners;
    juce::Array<T*> items;
    SelectionType type;
    int selectedIndex = -1;

    JUCE_DECLARE_NON_COPYABLE (SelectionTracker)
};

/** A list panel with a selection tracker that scrolls the selected row into view. */
template <typename T>
class SelectableListPanel : public juce::Component,
                            private SelectionTracker<T>::Listener
{
public:
    SelectableListPanel (ListPanelAxis axis, SelectionType type) : listPanel (axis), tracker (type)
    {
        addAndMakeVisible (listPanel);
        tracker.addListener (this);
    }

    ~SelectableListPanel() override
    {
        tracker.removeListener (this);
        tracker.untrackAllItems();
    }

    ListPanel<T>& getListPanel() noexcept { return listPanel; }
    SelectionTracker<T>& getSelectionTracker() noexcept { return tracker; }

    void resized() override
    {
        listPanel.setBounds (getLocalBounds());
        listPanel.resized();
    }

private:
    void singleItemModeSelectionChanged (SelectionTracker<T>&, int index) override { listPanel.scrollItemIntoView (index); }

    ListPanel<T> listPanel;
    SelectionTracker<T> tracker;
};

/** Holds one component (owned or not), fills itself with it and reports its
    desired size. The holder itself takes no clicks; its content's children do. */
template <typename T>
class ContentComponent : public juce::Component,
                         public DesiredSize
{
public:
    explicit ContentComponent (T* contentToHold = nullptr, bool owned = false, bool contentInterceptsClicks = true, bool layoutNow = false)
    {
        setInterceptsMouseClicks (false, true);
        setContent (contentToHold, owned, contentInterceptsClicks, layoutNow);
    }

    ~ContentComponent() override
    {
        if (content != nullptr)
            removeChildComponent (content.get());
    }

    /** Replaces the held component; the previous one is deleted only when it was owned. */
    void setContent (T* newContent, bool owned, bool contentInterceptsClicks, bool layoutNow)
    {
        if (content != nullptr)
            removeChildComponent (content.get());
        if (newContent != content.get())
            content.set (newContent, owned);
        else if (newContent != nullptr)
            content.set (content.release(), owned);
        if (content != nullptr)
        {
            content->setInterceptsMouseClicks (contentInterceptsClicks, true);
            addAndMakeVisible (*content);
            if (layoutNow)
                resized();
        }
    }

    /** Replaces the held component with one that takes clicks, laid out at once. */
    void setContent (T* newContent, bool owned) { setContent (newContent, owned, true, true); }

    T* getContent() const noexcept { return content.get(); }
    bool hasContent() const noexcept { return content != nullptr; }

    void resized() override
    {
        if (content != nullptr)
            content->setBounds (0, 0, getWidth(), getHeight());
    }

    juce::Rectangle<float> getDesiredSize() const override
    {
        if (auto* sized = dynamic_cast<const DesiredSize*> (content.get()))
            return sized->getDesiredSize();
        return {};
    }

private:
    juce::OptionalScopedPointer<T> content;
};
} // namespace kavi::gui
