// Paints the kit's widgets into one picture that a person can look at:
// screenshots/kit_gallery.png in this test's build folder.

#include "kavi_gui/Background.h"
#include "kavi_gui/ButtonStyles.h"
#include "kavi_gui/ComboBox.h"
#include "kavi_gui/FaderWithLabel.h"
#include "kavi_gui/Icons.h"
#include "kavi_gui/ListItem.h"
#include "kavi_gui/Separator.h"
#include "kavi_gui/TextEditor.h"
#include "kavi_gui/ValueSpinner.h"
#include "kavi_gui/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace kavi::gui;
using namespace kavi::gui::test;

namespace
{
class Gallery : public ThemeHoldingComponent
{
public:
    Gallery()
    {
        page = std::make_unique<Background> (BackgroundKind::page, this);
        card = std::make_unique<Background> (BackgroundKind::card, nullptr);
        addAndMakeVisible (*card);
        header = std::make_unique<Background> (BackgroundKind::cardHeader, nullptr);
        addAndMakeVisible (*header);

        const std::pair<ButtonKind, const char*> kinds[] = {
            { ButtonKind::contained, "Contained" }, { ButtonKind::containedSecondary, "Secondary" },
            { ButtonKind::text, "Text" }, { ButtonKind::arrowBack, "Back" }, { ButtonKind::arrowNext, "Next" },
            { ButtonKind::hyperlink, "Hyperlink" }, { ButtonKind::listItem, "List item" }, { ButtonKind::tab, "Tab" },
        };
        for (const auto& [kind, text] : kinds)
            buttons.add (new Button (kind, text, std::nullopt, ""));
        buttons.add (new Button (ButtonKind::containedIcon, "With icon", Icons::getCogIcon(), ""));
        buttons.add (new Button (ButtonKind::iconRound, Icons::getPowerIcon(), ""));
        buttons.add (new Button (ButtonKind::iconPlain, Icons::getUndoIcon(), ""));
        buttons.add (new Button (ButtonKind::iconToolbar, Icons::getKaviIcon(), ""));
        buttons.add (new Button (ButtonKind::favourite, Icons::getHeartIcon(), ""));
        buttons.add (new Button (ButtonKind::decrementRaised, "", std::nullopt, ""));
        buttons.add (new Button (ButtonKind::incrementRaised, "", std::nullopt, ""));
        buttons[7]->setClickingTogglesState (true);
        buttons[7]->setToggleState (true, juce::dontSendNotification);
        buttons[12]->setClickingTogglesState (true);
        buttons[12]->setToggleState (true, juce::dontSendNotification);
        for (auto* b : buttons)
            addAndMakeVisible (b);

        switchOn.setToggleState (true, juce::dontSendNotification);
        switchOn.position = 1.0f;
        addAndMakeVisible (switchOn);
        addAndMakeVisible (switchOff);

        chipOn.setToggleState (true, juce::dontSendNotification);
        addAndMakeVisible (chipOn);
        addAndMakeVisible (chipOff);

        for (auto* l : { &title, &body, &caps })
            addAndMakeVisible (*l);
        body.setLineMode (Label::LineMode::multiLine);

        const FaderKind faderKinds[] = { FaderKind::vertical, FaderKind::verticalBipolar, FaderKind::verticalModulated, FaderKind::verticalDiscrete };
        const double values[] = { 0.6, 0.3, 0.5, 3.0 };
        for (int i = 0; i < 4; ++i)
        {
            auto* f = faders.add (new Fader (faderKinds[i], ""));
            if (faderKinds[i] == FaderKind::verticalDiscrete)
                f->setNormalisableRange ({ 0.0, 5.0, 1.0 });
            f->setValue (values[i], juce::dontSendNotification);
            addAndMakeVisible (f);
        }
        faders[2]->modulatedValue = 0.8;
        faders[2]->modulationEditable = true;
        faders[2]->modulationRange = { 0.2, 0.4 };

        for (auto kind : { DialKind::small, DialKind::large, DialKind::extraLarge })
        {
            auto* d = dials.add (new Dial (kind, ""));
            d->setValue (0.65, juce::dontSendNotification);
            d->modulationRange = { 0.5, 0.8 };
            addAndMakeVisible (d);
        }

        labelled.fader.setValue (0.4, juce::dontSendNotification);
        addAndMakeVisible (labelled);
        vu.fader.setValue (0.7, juce::dontSendNotification);
        vu.label.setText ("-6.0 dB");
        vu.meter.addLevels (0.8f, 0.55f);
        addAndMakeVisible (vu);

        selectedRow.setSelected (true);
        iconRow.leading.emplace<IconComponent> (Icons::DrumParts::getKickIcon());
        iconRow.addAndMakeVisible (std::get<IconComponent> (iconRow.leading));
        addAndMakeVisible (selectedRow);
        addAndMakeVisible (iconRow);

        combo.addItem ("Reverb", 1);
        combo.addItem ("Delay", 2);
        combo.setSelectedId (2, juce::dontSendNotification);
        addAndMakeVisible (combo);
        search.editor.setText ("kick");
        addAndMakeVisible (search);
        spinner.setNormalisableRange ({ 20.0, 300.0, 1.0 });
        spinner.setValue (120.0, juce::sendNotificationSync);
        addAndMakeVisible (spinner);
        addAndMakeVisible (separator);

        const Icon icons[] = { Icons::getCloseIcon(), Icons::getMagnifyingGlassIcon(), Icons::getDeviceSettingsIcon(),
                               Icons::getLeftArrowWithLineIcon(), Icons::getSupportIcon(), Icons::getStoreIcon(),
                               Icons::getHeartIcon(), Icons::getMusicalNoteIcon(), Icons::getDiceIcon(), Icons::getLockedIcon(),
                               Icons::getPowerIcon(), Icons::getKaviIcon(), Icons::getMidiPanicIcon(), Icons::getCogIcon(),
                               Icons::getCrossIcon(), Icons::getCheckIcon(), Icons::getUndoIcon(), Icons::getRedoIcon(),
                               Icons::getDrumsIcon(), Icons::getPianoIcon(), Icons::getVolumeIcon(), Icons::getVodivIcon(),
                               Icons::getPelloranIcon(), Icons::getHeadphonesIcon(), Icons::getMidiIcon2D(), Icons::getMidiIcon5D(),
                               Icons::DrumParts::getTomIcon(), Icons::DrumParts::getPercIcon(), Icons::DrumParts::getCymbalIcon(),
                               Icons::DrumParts::getHiHatIcon(), Icons::DrumParts::getKickIcon(), Icons::DrumParts::getFxIcon(),
                               Icons::DrumParts::getSnareIcon(), Icons::getLeftArrowIcon(), Icons::getUpArrowIcon(),
                               Icons::getRightArrowIcon(), Icons::getDownArrowIcon() };
        for (const auto& icon : icons)
            addAndMakeVisible (iconComponents.add (new IconComponent (icon)));

        setSize (760, 560);
    }

    void resized() override
    {
        card->setBounds (10, 10, 740, 540);
        header->setBounds (10, 10, 740, 30);
        title.setBounds (24, 14, 300, 22);

        int x = 20, y = 50;
        for (auto* b : buttons)
        {
            const auto size = toOuterInt (b->getDesiredSize());
            if (x + size.getWidth() > 740)
            {
                x = 20;
                y += 30;
            }
            b->setBounds (x, y, size.getWidth(), size.getHeight());
            x += size.getWidth() + 8;
        }

        y += 34;
        switchOn.setBounds (20, y, 36, 18);
        switchOff.setBounds (64, y, 36, 18);
        chipOn.setBounds (110, y - 3, 70, 24);
        chipOff.setBounds (188, y - 3, 70, 24);
        caps.setBounds (270, y, 200, 18);
        body.setBounds (480, y - 6, 250, 46);

        y += 50;
        for (int i = 0; i < faders.size(); ++i)
            faders[i]->setBounds (20 + i * 30, y, 18, 150);
        dials[0]->setBounds (150, y, 40, 40);
        dials[1]->setBounds (200, y, 60, 60);
        dials[2]->setBounds (270, y, 80, 80);
        labelled.setBounds (360, y, 40, 170);
        vu.setBounds (420, y, 240, 24);
        combo.setBounds (420, y + 34, 150, 20);
        search.setBounds (420, y + 64, 200, 24);
        spinner.setBounds (420, y + 98, 76, 20);
        separator.setBounds (150, y + 100, 200, 9);
        selectedRow.setBounds (150, y + 120, 250, 22);
        iconRow.setBounds (420, y + 130, 250, 22);

        y += 185;
        for (int i = 0; i < iconComponents.size(); ++i)
            iconComponents[i]->setBounds (20 + (i % 19) * 37, y + (i / 19) * 37, 28, 28);
    }

    std::unique_ptr<Background> page, card, header;
    juce::OwnedArray<Button> buttons;
    Switch switchOn { "" }, switchOff { "" };
    Chip chipOn { ChipKind::filter, "Kick", "" }, chipOff { ChipKind::filter, "Snare", "" };
    Label title { TypefaceKind::title, "Widget kit", "", juce::Justification::centredLeft };
    Label caps { TypefaceKind::headingCaps, "heading in capitals", "", juce::Justification::centredLeft };
    Label body { TypefaceKind::body, "Running text that wraps between its words over two lines.", "", juce::Justification::centredLeft };
    juce::OwnedArray<Fader> faders;
    juce::OwnedArray<Dial> dials;
    FaderWithLabel labelled { FaderKind::vertical, "Tone", "" };
    FaderVU vu { Icons::getVolumeIcon(), "Volume" };
    ListItem selectedRow { "Selected preset" }, iconRow { "Kick 808" };
    ComboBox combo { "" };
    TextEditor search { "" };
    ValueSpinner spinner { "" };
    Separator separator { ColourKind::divider, 0 };
    juce::OwnedArray<IconComponent> iconComponents;
};
} // namespace

TEST (Screenshots, KitGallery)
{
    Gallery gallery;
    const auto image = paintToImage (gallery);
    const auto file = saveScreenshot (image, "kit_gallery");
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (image.getPixelAt (2, 2), defaultColour (ColourKind::background));
    EXPECT_EQ (image.getPixelAt (400, 300).getAlpha(), 255);
}
