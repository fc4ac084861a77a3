#include "kavi_gui/ComboBox.h"
#include "kavi_gui/Content.h"
#include "kavi_gui/DefaultTheme.h"
#include "kavi_gui/Icons.h"
#include "kavi_gui/ListItem.h"
#include "kavi_gui/ListPanelLAF.h"
#include "kavi_gui/Separator.h"
#include "kavi_gui/TextEditor.h"
#include "kavi_gui/ValueSpinner.h"
#include "kavi_gui/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace kavi::gui;
using namespace kavi::gui::test;

namespace
{
Icon squareIcon()
{
    Icon icon;
    icon.path.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    return icon;
}

juce::Rectangle<int> opaqueBounds (const juce::Image& image, int minAlpha = 128)
{
    juce::Rectangle<int> r;
    bool any = false;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() >= minAlpha)
            {
                r = any ? r.getUnion ({ x, y, 1, 1 }) : juce::Rectangle<int> (x, y, 1, 1);
                any = true;
            }
    return r;
}
} // namespace

//==============================================================================
TEST (ListItem, LayoutWithAndWithoutLeadingElement)
{
    ListItem row ("Preset");
    row.setBounds (0, 0, 300, 22);
    EXPECT_EQ (row.button.getBounds(), juce::Rectangle<int> (276, 0, 22, 22));
    EXPECT_EQ (row.mainLabel.getBounds(), juce::Rectangle<int> (11, 0, 265, 22));

    row.leading.emplace<IconComponent> (squareIcon());
    row.addAndMakeVisible (std::get<IconComponent> (row.leading));
    row.resized();
    EXPECT_EQ (std::get<IconComponent> (row.leading).getBounds(), juce::Rectangle<int> (11, 0, 18, 22));
    EXPECT_EQ (row.mainLabel.getBounds(), juce::Rectangle<int> (40, 0, 236, 22));

    row.leading.emplace<Label> (TypefaceKind::label, "TAG", juce::String(), juce::Justification::centred);
    row.addAndMakeVisible (std::get<Label> (row.leading));
    row.resized();
    EXPECT_EQ (std::get<Label> (row.leading).getBounds(), juce::Rectangle<int> (11, 0, 44, 22));
    EXPECT_EQ (row.mainLabel.getBounds(), juce::Rectangle<int> (66, 0, 210, 22));

    ListItem narrow ("x");
    narrow.setBounds (0, 0, 5, 22);
    EXPECT_EQ (narrow.mainLabel.getBounds(), juce::Rectangle<int> (11, 0, 0, 22));
    EXPECT_EQ (narrow.button.getBounds(), juce::Rectangle<int> (0, 0, 22, 22));
}

TEST (ListItem, SelectionPressAndDisabledColours)
{
    FakeMouse mouse;
    juce::Component parent;
    ListItem row ("");
    parent.addAndMakeVisible (row);
    row.setBounds (0, 0, 300, 22);

    EXPECT_EQ (row.mainLabel.colourKind, ColourKind::placeholder);
    auto pixel = paintToImage (row).getPixelAt (150, 11);
    EXPECT_TRUE (near (pixel, defaultColour (ColourKind::track), 2)) << pixel.toString();

    row.setSelected (true);
    EXPECT_TRUE (row.isSelected());
    EXPECT_EQ (row.mainLabel.colourKind, ColourKind::onControl);
    EXPECT_EQ (paintToImage (row).getPixelAt (150, 11), defaultColour (ColourKind::control));

    mouse.down.insert (&row);
    EXPECT_EQ (paintToImage (row).getPixelAt (150, 11),
               defaultColour (ColourKind::control).overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 51)));
    mouse.down.clear();

    parent.setEnabled (false);
    pixel = paintToImage (row).getPixelAt (150, 11);
    EXPECT_TRUE (near (pixel, defaultColour (ColourKind::control).withAlpha ((juce::uint8) 0x33), 4)) << pixel.toString();
    EXPECT_EQ (row.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

TEST (ListItem, DesiredSizeAndWeakReferences)
{
    auto* row = new ListItem ("Some preset");
    const auto labelWidth = row->mainLabel.getDesiredSize().getWidth();
    EXPECT_EQ (row->getDesiredSize(), juce::Rectangle<float> (0, 0, labelWidth + 22.0f + 22.0f + 6.0f, 22.0f));
    EXPECT_EQ (row->button.kind, ButtonKind::favourite);

    juce::WeakReference<SelectableItem, juce::ReferenceCountedObject> ref (row);
    EXPECT_EQ (ref.get(), row);
    delete row;
    EXPECT_EQ (ref.get(), nullptr);
}

TEST (IconComponent, DrawsInsideATwoPixelInset)
{
    IconComponent icon (squareIcon());
    icon.setBounds (0, 0, 20, 20);
    EXPECT_EQ (opaqueBounds (paintToImage (icon)), juce::Rectangle<int> (2, 2, 16, 16));
    icon.setBounds (0, 0, 3, 3);
    EXPECT_TRUE (opaqueBounds (paintToImage (icon)).isEmpty());
    EXPECT_EQ (icon.getDesiredSize(), juce::Rectangle<float> (0, 0, 20, 20));
}

//==============================================================================
TEST (ListPanelLAF, ScrollbarTrackAndThumb)
{
    int inset = 0;
    ListPanelLAF laf ([&inset] { return inset; });
    EXPECT_EQ (laf.getDefaultScrollbarWidth(), 10);
    juce::ScrollBar bar (true);

    auto draw = [&] (int start, int size, bool over)
    {
        juce::Image image (juce::Image::ARGB, 10, 100, true);
        juce::Graphics g (image);
        laf.drawScrollbar (g, bar, 0, 0, 10, 100, true, start, size, over, over);
        return image;
    };

    auto trackOnly = draw (0, 0, false);
    EXPECT_EQ (trackOnly.getPixelAt (5, 50).getAlpha(), 12);
    EXPECT_EQ (trackOnly.getPixelAt (5, 1).getAlpha(), 12);

    inset = 6;
    auto cut = draw (0, 30, false);
    EXPECT_EQ (cut.getPixelAt (2, 3).getAlpha(), 0);        // outside the track
    EXPECT_NEAR (cut.getPixelAt (2, 20).getAlpha(), 127 + (255 - 127) * 12 / 255, 3);
    EXPECT_EQ (cut.getPixelAt (8, 50).getAlpha(), 0);       // beyond the track's far side

    auto hovered = draw (0, 30, true);
    EXPECT_EQ (hovered.getPixelAt (2, 20), cut.getPixelAt (2, 20));

    auto outside = draw (200, 30, false);
    EXPECT_EQ (outside.getPixelAt (2, 50).getAlpha(), 12);
}

//==============================================================================
namespace
{
struct Sized : juce::Component, DesiredSize
{
    explicit Sized (float h) : height (h) {}
    juce::Rectangle<float> getDesiredSize() const override { return { 0, 0, 50, height }; }
    float height;
};
} // namespace

TEST (Content, MeasuresFromFirstToLastItem)
{
    Content<juce::Component> content (ListPanelAxis::vertical);
    EXPECT_FLOAT_EQ (content.getDesiredHeightForWidth (200.0f), 6.0f);
    EXPECT_FLOAT_EQ (content.getDesiredWidthForHeight (200.0f), 6.0f);

    for (float h : { 30.0f, 20.0f, 10.0f })
    {
        auto* child = new Sized (h);
        content.items.add (child);
        content.addAndMakeVisible (child);
    }
    EXPECT_NEAR (content.getDesiredHeightForWidth (200.0f), 130.0f, 1e-3);
    EXPECT_EQ (content.items[0]->getBounds(), juce::Rectangle<int>());   // measuring moves nothing

    content.setBounds (0, 0, 300, 400);
    EXPECT_EQ (content.items[0]->getBounds().getHeight(), 30);
    EXPECT_EQ (content.items[0]->getY(), 3 + 16);
    EXPECT_EQ (content.items[1]->getY(), 3 + 16 + 30 + 32);
}

TEST (Content, DefaultItemsAndTinyAreas)
{
    Content<juce::Component> column (ListPanelAxis::vertical);
    auto* plain = new juce::Component();
    auto* zero = new Sized (0.0f);
    column.items.add (plain);
    column.items.add (zero);
    column.addAndMakeVisible (plain);
    column.addAndMakeVisible (zero);
    column.setBounds (0, 0, 300, 400);
    EXPECT_EQ (plain->getWidth(), 100);
    EXPECT_EQ (plain->getHeight(), 40);
    EXPECT_EQ (zero->getHeight(), 40);

    Content<juce::Component> row (ListPanelAxis::horizontal);
    auto* rowChild = new juce::Component();
    row.items.add (rowChild);
    row.addAndMakeVisible (rowChild);
    row.setBounds (0, 0, 400, 100);
    EXPECT_EQ (rowChild->getWidth(), 100);

    Content<juce::Component> tiny (ListPanelAxis::vertical);
    tiny.setBounds (0, 0, 4, 4);   // smaller than twice the margin: nothing breaks
    EXPECT_EQ (tiny.getNumItems(), 0);
    EXPECT_EQ (tiny.getItemAtIndex (3), nullptr);
}

//==============================================================================
TEST (ComboBox, DesiredSizeAndCornerRadius)
{
    ComboBox box ("tip");
    EXPECT_EQ (box.getDesiredSize(), juce::Rectangle<float> (0, 0, 36, 20));
    EXPECT_EQ (box.getTooltip(), "tip");

    box.addItem ("Reverb", 1);
    box.addItem ("A much longer item", 2);
    const auto& tf = box.getScheme<TypefaceScheme>()->get (TypefaceKind::label);
    EXPECT_FLOAT_EQ (box.getDesiredSize().getWidth(), ComboBox::getStringWidth (tf, "A much longer item") + 20.0f + 16.0f);

    box.setBounds (0, 0, 120, 40);
    EXPECT_EQ (box.cornerRadius, 10.0f);

    int w = 0, h = 0, w2 = 0, h2 = 0;
    box.getIdealPopupMenuItemSize ("Reverb", false, 20, w, h);
    box.getIdealPopupMenuItemSize ("", true, 20, w2, h2);
    EXPECT_EQ (w, w2);
    EXPECT_EQ (h, h2);
    EXPECT_EQ (h, 20);
}

TEST (ComboBox, DisabledKeepsWellBackground)
{
    juce::Component parent;
    ComboBox box ("");
    parent.addAndMakeVisible (box);
    box.setBounds (0, 0, 120, 20);
    parent.setEnabled (false);
    const auto image = paintToImage (box);
    EXPECT_EQ (image.getPixelAt (60, 2), defaultColour (ColourKind::well));
    saveScreenshot (image, "combo_disabled");
}

TEST (ComboBox, MenuRows)
{
    ComboBox box ("");
    box.setBounds (0, 0, 120, 20);
    auto row = [&box] (bool highlighted, bool ticked, bool separator)
    {
        juce::Image image (juce::Image::ARGB, 120, 20, true);
        juce::Graphics g (image);
        box.drawPopupMenuItem (g, { 0, 0, 120, 20 }, separator, true, highlighted, ticked, false, "", "", nullptr, nullptr);
        return image.getPixelAt (60, 10);
    };

    const auto well = defaultColour (ColourKind::well);
    EXPECT_EQ (row (false, false, false), well);
    EXPECT_EQ (row (false, true, false), well.brighter (0.3f));
    EXPECT_EQ (row (true, false, false), well.overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 10)));
    EXPECT_EQ (row (true, true, false), well.brighter (0.3f).overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 10)));
    EXPECT_EQ (row (false, false, true), well);
}

TEST (ComboBox, CustomComponentMenu)
{
    CustomComponentComboBox box ("");
    box.setBounds (0, 0, 150, 20);
    box.numItems = 3;
    box.refreshMenu();
    EXPECT_EQ (box.getRootMenu()->getNumItems(), 0);   // no factory yet

    box.itemFactory = [&box] (int i) -> std::unique_ptr<juce::PopupMenu::CustomComponent>
    {
        return std::make_unique<ColourfulTagItem> (box, "FX", "Item " + juce::String (i), juce::Colours::orange);
    };
    box.numItems = 0;
    box.refreshMenu();
    EXPECT_EQ (box.getRootMenu()->getNumItems(), 0);

    box.numItems = 3;
    box.refreshMenu();
    std::vector<int> ids;
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
    {
        ids.push_back (it.getItem().itemID);
        EXPECT_NE (it.getItem().customComponent, nullptr);
    }
    EXPECT_EQ (ids, (std::vector<int> { 1, 2, 3 }));

    box.updateSelectedItem();
    ASSERT_NE (box.selectedItemComponent, nullptr);
    EXPECT_EQ (box.selectedItemComponent->getBounds(), juce::Rectangle<int> (0, 0, 130, 20));

    box.itemFactory = nullptr;
    box.updateSelectedItem();
    EXPECT_EQ (box.selectedItemComponent, nullptr);
}

TEST (ComboBox, ColourfulTagItem)
{
    ComboBox box ("");
    box.addItem ("A very long entry of the box", 1);
    ColourfulTagItem item (box, "FX", "Dly", juce::Colours::orange);
    int w = 0, h = 0;
    item.getIdealSize (w, h);
    EXPECT_GE (w, (int) std::ceil (box.getDesiredSize().getWidth()));
    EXPECT_EQ (item.tagLabel.getScheme<ColourScheme>()->get (ColourKind::text), juce::Colours::orange);

    item.setBounds (0, 0, 50, 20);
    EXPECT_EQ (item.tagLabel.getBounds(), juce::Rectangle<int> (8, 0, 34, 20));
    EXPECT_EQ (item.nameLabel.getWidth(), 0);

    juce::Component parent;
    parent.addAndMakeVisible (item);
    parent.setEnabled (false);
    EXPECT_EQ (paintToImage (item).getPixelAt (25, 10).getAlpha(), 0);
}

//==============================================================================
TEST (TextEditor, LayoutAndClearing)
{
    TextEditor field ("Search");
    field.setBounds (0, 0, 200, 24);
    EXPECT_EQ (field.clearButton.getBounds(), juce::Rectangle<int> (177, 1, 22, 22));
    EXPECT_EQ (field.searchIcon.getBounds(), juce::Rectangle<int> (4, 4, 16, 16));
    EXPECT_EQ (field.editor.getBounds(), juce::Rectangle<int> (24, 0, 152, 24));
    EXPECT_EQ (field.editor.getTooltip(), "Search");

    field.setBounds (0, 0, 10, 24);
    EXPECT_EQ (field.clearButton.getBounds(), juce::Rectangle<int> (1, 1, 8, 22));
    EXPECT_EQ (field.searchIcon.getWidth(), 0);
    EXPECT_EQ (field.editor.getWidth(), 0);

    field.editor.setText ("kick");
    field.clearButton.onClick();
    EXPECT_EQ (field.editor.getText(), "");
}

TEST (TextEditor, StylingFollowsTheTheme)
{
    juce::Component parent;
    TextEditor field ("");
    parent.addAndMakeVisible (field);
    EXPECT_EQ (field.getDesiredSize(), juce::Rectangle<float> (0, 0, 120, 20));
    EXPECT_EQ (field.editor.getTopIndent(), 5);
    EXPECT_EQ (field.editor.getLeftIndent(), 3);

    Theme::Ptr windows (new DefaultTheme (juce::SystemStats::Windows10));
    ThemeHolder (&parent).setTheme (windows);
    EXPECT_EQ (field.editor.getTopIndent(), 1);

    Theme::Ptr red (new Theme (DefaultThemeSingleton::getInstance()->theme));
    red->merge<ColourScheme> ({ { ColourKind::accent, juce::Colours::red }, { ColourKind::text, juce::Colours::yellow } });
    ThemeHolder (&parent).setTheme (red);
    EXPECT_EQ (field.editor.findColour (juce::CaretComponent::caretColourId), juce::Colours::red);
    EXPECT_EQ (field.editor.findColour (juce::TextEditor::highlightColourId), juce::Colours::red.withAlpha ((juce::uint8) 0xcc));
    EXPECT_EQ (field.editor.findColour (juce::TextEditor::textColourId), juce::Colours::yellow);
}

//==============================================================================
TEST (ValueSpinner, FreshSpinnerAndLimits)
{
    ValueSpinner spinner ("BPM");
    EXPECT_EQ (spinner.valueLabel.getText(), "0");
    EXPECT_EQ (spinner.previousLabel.getText(), "-1");
    EXPECT_EQ (spinner.nextLabel.getText(), "1");
    EXPECT_FALSE (spinner.decrementButton.isEnabled());
    EXPECT_TRUE (spinner.incrementButton.isEnabled());
    EXPECT_EQ (spinner.incrementButton.getTooltip(), "BPM");

    spinner.setValue (100.0, juce::sendNotificationSync);
    EXPECT_FALSE (spinner.incrementButton.isEnabled());
    spinner.setValue (99.0, juce::sendNotificationSync);
    EXPECT_TRUE (spinner.incrementButton.isEnabled());
}

TEST (ValueSpinner, Steps)
{
    ValueSpinner spinner ("");
    spinner.setNormalisableRange ({ 20.0, 300.0, 1.0 });
    EXPECT_EQ (spinner.getStep(), 1.0);
    spinner.setNormalisableRange ({ 20.0, 300.0, 0.0 });
    EXPECT_EQ (spinner.getStep(), 1.0);
    spinner.stepSize = 5.0;
    EXPECT_EQ (spinner.getStep(), 5.0);
}

TEST (ValueSpinner, ButtonGesturesAndDoubleClicks)
{
    ValueSpinner spinner ("");
    spinner.setBounds (0, 0, 76, 20);
    int starts = 0, ends = 0;
    auto c1 = spinner.onButtonGestureStart.connect ([&] { ++starts; });
    auto c2 = spinner.onButtonGestureEnd.connect ([&] { ++ends; });

    const auto onButton = makeMouseEvent (spinner.incrementButton, { 5, 5 }, { 5, 5 });
    spinner.mouseDown (onButton);
    spinner.mouseUp (onButton);
    EXPECT_EQ (starts, 1);
    EXPECT_EQ (ends, 1);

    spinner.mouseDoubleClick (makeMouseEvent (spinner.incrementButton, { 5, 5 }, { 5, 5 }, 2));
    EXPECT_EQ (spinner.textEntry, nullptr);

    spinner.setValue (42.0, juce::sendNotificationSync);
    spinner.mouseDoubleClick (makeMouseEvent (spinner, { 38, 10 }, { 38, 10 }, 2));
    ASSERT_NE (spinner.textEntry, nullptr);
    EXPECT_EQ (spinner.textEntry->getBounds(), juce::Rectangle<int> (0, 0, 76, 20));
    EXPECT_EQ (spinner.textEntry->editor.getBounds(), juce::Rectangle<int> (20, 0, 36, 20));
    EXPECT_EQ (spinner.textEntry->editor.getText(), "42");
    EXPECT_FALSE (spinner.textEntry->clearButton.isVisible());
    EXPECT_EQ (starts, 1);
}

TEST (ValueSpinner, TypedEntry)
{
    ValueSpinner spinner ("");
    spinner.setBounds (0, 0, 76, 20);

    spinner.openTextEntry();
    ASSERT_NE (spinner.textEntry, nullptr);
    spinner.textEntry->editor.setText ("12.5");
    spinner.commitTextEntry();
    EXPECT_EQ (spinner.textEntry, nullptr);
    EXPECT_EQ (spinner.getValue(), 13.0);

    spinner.setNormalisableRange ({ 0.0, 100.0, 0.5 });
    spinner.openTextEntry();
    spinner.textEntry->editor.setText ("12.5");
    spinner.commitTextEntry();
    EXPECT_EQ (spinner.getValue(), 12.5);

    spinner.openTextEntry();
    spinner.textEntry->editor.setText ("80");
    spinner.cancelTextEntry();
    EXPECT_EQ (spinner.textEntry, nullptr);
    EXPECT_EQ (spinner.getValue(), 12.5);

    // Input is restricted to five digits or points.
    spinner.openTextEntry();
    spinner.textEntry->editor.setText ("");
    spinner.textEntry->editor.insertTextAtCaret ("-123456");
    EXPECT_EQ (spinner.textEntry->editor.getText(), "12345");
    spinner.cancelTextEntry();
}

TEST (ValueSpinner, DesiredSizeIsMeasuredAndKept)
{
    ValueSpinner spinner ("");
    const auto& tf = spinner.getScheme<TypefaceScheme>()->get (TypefaceKind::value);
    const auto b = spinner.decrementButton.getDesiredSize();
    EXPECT_FLOAT_EQ (spinner.getDesiredSize().getWidth(), 2.0f * b.getWidth() + 12.0f + std::ceil (tf.font.getStringWidthFloat ("100")));
    EXPECT_FLOAT_EQ (spinner.getDesiredSize().getHeight(), 20.0f);

    // With a text function the end value itself is not measured.
    spinner.textFromValueFunction = [] (double v) { return v >= 100.0 ? juce::String ("an extremely wide text") : juce::String ("7"); };
    spinner.invalidateDesiredSize();
    EXPECT_FLOAT_EQ (spinner.getDesiredSize().getWidth(), 2.0f * b.getWidth() + 12.0f + std::ceil (tf.font.getStringWidthFloat ("7")));

    // A new range is noticed without being told.
    spinner.textFromValueFunction = nullptr;
    spinner.setNormalisableRange ({ 0.0, 10000.0, 1.0 });
    EXPECT_FLOAT_EQ (spinner.getDesiredSize().getWidth(), 2.0f * b.getWidth() + 12.0f + std::ceil (tf.font.getStringWidthFloat ("10000")));
}

//==============================================================================
TEST (Separator, LinesAndSizes)
{
    Separator vertical (ColourKind::text, 1), horizontal (ColourKind::text, 0);
    EXPECT_EQ (vertical.getDesiredSize(), juce::Rectangle<float> (0, 0, 1, -1));
    EXPECT_EQ (horizontal.getDesiredSize(), juce::Rectangle<float> (0, 0, -1, 1));
    vertical.setBounds (0, 0, 9, 10);
    horizontal.setBounds (0, 0, 10, 9);
    EXPECT_EQ (opaqueBounds (paintToImage (vertical)), juce::Rectangle<int> (4, 0, 1, 10));
    EXPECT_EQ (opaqueBounds (paintToImage (horizontal)), juce::Rectangle<int> (0, 4, 10, 1));
}
