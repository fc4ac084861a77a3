#include "kavi_gui/DefaultTheme.h"

#include "kavi_gui/ButtonStyles.h"
#include "kavi_gui/EmbeddedFonts.h"
#include "kavi_gui/FaderStyles.h"
#include "kavi_gui/Icons.h"

namespace kavi::gui
{
namespace
{
/** Whether the bytes look like an OpenType or TrueType file whose table
    directory lies inside them. The framework does not survive data that is
    no font at all, so it only ever sees data that passes this check. */
bool looksLikeFontFile (const void* data, std::size_t size)
{
    if (data == nullptr || size < 12)
        return false;

    const auto* bytes = static_cast<const unsigned char*> (data);
    auto read32 = [bytes] (std::size_t at)
    {
        return (juce::uint32) bytes[at] << 24 | (juce::uint32) bytes[at + 1] << 16 | (juce::uint32) bytes[at + 2] << 8 | bytes[at + 3];
    };

    const auto tag = read32 (0);
    if (tag != 0x4f54544fu /* OTTO */ && tag != 0x00010000u && tag != 0x74727565u /* true */)
        return false;

    const std::size_t numTables = (std::size_t) bytes[4] << 8 | bytes[5];
    if (numTables == 0 || 12 + numTables * 16 > size)
        return false;

    for (std::size_t i = 0; i < numTables; ++i)
    {
        const auto record = 12 + i * 16;
        const std::size_t offset = read32 (record + 8), length = read32 (record + 12);
        if (offset > size || length > size - offset)
            return false;
    }

    return true;
}
} // namespace

juce::Font DefaultTheme::makeFaceFont (const void* data, std::size_t size)
{
    juce::Typeface::Ptr face;
    if (looksLikeFontFile (data, size))
        face = juce::Typeface::createSystemTypefaceFor (data, size);

    // A face the framework could not read comes back without a name.
    if (face == nullptr || face->getName().isEmpty())
    {
        juce::Logger::writeToLog ("kavi::gui: an embedded font face could not be created; the default sans-serif face is used");
        return juce::Font (juce::Font::getDefaultSansSerifFontName(), juce::Font::getDefaultStyle(), 14.0f);
    }

    return juce::Font (face);
}

DefaultTheme::DefaultTheme() : DefaultTheme (juce::SystemStats::getOperatingSystemType()) {}

DefaultTheme::DefaultTheme (juce::SystemStats::OperatingSystemType os)
{
    using C = ColourKind;
    set<ColourScheme> ({
        { C::accent, juce::Colour (0xff987bd3) },
        { C::muted, juce::Colour (0xff6d6e84) },
        { C::background, juce::Colour (0xff21242e) },
        { C::card, juce::Colour (0xff2e3341) },
        { C::surface, juce::Colour (0xff2f323b) },
        { C::knob, juce::Colour (0xff353b49) },
        { C::divider, juce::Colour (0xff3a4051) },
        { C::well, juce::Colour (0xff252835) },
        { C::item, juce::Colour (0xff323643) },
        { C::track, juce::Colour (0x0affffff) },
        { C::control, juce::Colour (0xff4a5063) },
        { C::alert, juce::Colour (0xffff3669) },
        { C::buttonText, juce::Colours::white },
        { C::text, juce::Colours::white },
        { C::onControl, juce::Colours::white },
        { C::placeholder, juce::Colours::white },
        { C::contrast, juce::Colours::white },
        { C::transparent, juce::Colours::transparentBlack },
        { C::contrastSoft, juce::Colours::white.withAlpha ((juce::uint8) 0xcc) },
        { C::modulation, juce::Colour (0xffff9c07) },
    });

    const bool windows = (os & juce::SystemStats::Windows) != 0;

    const auto bold = makeFaceFont (fonts::boldFace_otf, fonts::boldFace_otfSize);
    const auto regular = makeFaceFont (fonts::regularFace_otf, fonts::regularFace_otfSize);
    const auto thin = makeFaceFont (fonts::thinFace_otf, fonts::thinFace_otfSize);

    auto make = [windows] (const juce::Font& face, float height, float winHeight, int textCase,
                           float yOffset, float winYOffset, float lineSpacing, float winLineSpacing)
    {
        Typeface t;
        t.font = face.withHeight (windows ? winHeight : height);
        t.textCase = textCase;
        t.yOffset = windows ? winYOffset : yOffset;
        t.extraHeight = windows ? 0.0f : 2.0f;
        t.lineSpacing = windows ? winLineSpacing : lineSpacing;
        return t;
    };

    using T = TypefaceKind;
    set<TypefaceScheme> ({
        { T::title, make (bold, 13.7f, 15.0f, 0, 1, 0, 0, 0) },
        { T::headingCaps, make (bold, 10.7f, 13.7f, 1, 2, 0, 0, 0) },
        { T::label, make (bold, 10.7f, 13.7f, 0, 1, 0, 2, 0) },
        { T::body, make (regular, 10.7f, 13.7f, 0, 1, 0, 3, 0) },
        { T::button, make (bold, 9.7f, 12.9f, 0, 1, 0, 0, 0) },
        { T::value, make (regular, 10.7f, 13.7f, 0, 2, 0, 0, 0) },
        { T::display, make (thin, 26.0f, 30.0f, 0, 1, 0, 0, 0) },
        { T::caption, make (regular, 7.7f, 9.0f, 0, 1, 0, 0, 0) },
        { T::bodyCaps, make (regular, 10.7f, 13.7f, 1, 2, 0, 0, 0) },
        { T::largeBody, make (regular, 15.7f, 16.3f, 0, 1, -1, 4, 4) },
        { T::largeTitle, make (bold, 15.7f, 16.3f, 0, 1, 0, 4, 4) },
    });

    // Button styles.
    using B = ButtonKind;
    using P = Styles::ButtonStyle::Params;
    using BS = ButtonStyles;
    const auto just = [] (int flags) { return juce::Justification (flags); };
    auto params = [&] (C bg0, C bg1, C fg0, C fg1, T tf, float minH, float minW, float corner,
                       float margin, float iconMargin, float iconGap, int justification)
    {
        P p;
        p.backgroundColours = { bg0, bg1 };
        p.foregroundColours = { fg0, fg1 };
        p.disabledColour = C::muted;
        p.typeface = tf;
        p.minHeight = minH;
        p.minWidth = minW;
        p.cornerSize = corner;
        p.margin = margin;
        p.iconMargin = iconMargin;
        p.iconGap = iconGap;
        p.justification = just (justification);
        return p;
    };

    using ButtonStylePtr = std::shared_ptr<Style<Button>>;
    using ButtonScheme = Scheme<ButtonKind, ButtonStylePtr>;
    const auto right = Icons::getRightArrowIcon();
    const auto left = Icons::getLeftArrowIcon();

    set<ButtonScheme> ({
        { B::contained, std::make_shared<BS::Contained> (params (C::control, C::accent, C::onControl, C::buttonText, T::button, 20, 20, 10, 7, 10, 6, 36)) },
        { B::containedSecondary, std::make_shared<BS::ContainedSecondary> (params (C::control, C::accent, C::onControl, C::buttonText, T::button, 20, 20, 10, 7, 10, 6, 36)) },
        { B::containedIcon, std::make_shared<BS::ContainedIcon> (params (C::well, C::well, C::muted, C::accent, T::label, 20, 20, 10, 7, 10, 6, 1)) },
        { B::text, std::make_shared<BS::Text> (params (C::transparent, C::transparent, C::buttonText, C::accent, T::button, 20, 20, 10, 12, 10, 6, 36)) },
        { B::increment, std::make_shared<BS::IncDec> (Direction::right, right) },
        { B::decrement, std::make_shared<BS::IncDec> (Direction::left, left) },
        { B::incrementRaised, std::make_shared<BS::IncDecRaised> (Direction::right, right) },
        { B::decrementRaised, std::make_shared<BS::IncDecRaised> (Direction::left, left) },
        { B::iconPlain, std::make_shared<BS::IconPlain> (params (C::control, C::control, C::onControl, C::onControl, T::button, 20, 20, 10, 0, 0, 0, 36)) },
        { B::iconRound, std::make_shared<BS::IconRound> (params (C::control, C::accent, C::onControl, C::buttonText, T::button, 20, 20, 10, 6, 0, 0, 36)) },
        { B::iconToolbar, std::make_shared<BS::IconToolbar> (params (C::control, C::accent, C::onControl, C::buttonText, T::button, 20, 6, 10, 6, 6, 0, 36)) },
        { B::favourite, std::make_shared<BS::Favourite> (params (C::transparent, C::transparent, C::onControl, C::alert, T::button, 20, 6, 10, 6, 6, 0, 36)) },
        { B::tab, std::make_shared<BS::Tab> (params (C::control, C::accent, C::buttonText, C::buttonText, T::label, 20, 20, 0, 21, 10, 6, 36)) },
        { B::arrowBack, std::make_shared<BS::Arrow> (params (C::control, C::accent, C::onControl, C::buttonText, T::button, 20, 20, 10, 7, 10, 6, 36), 0) },
        { B::arrowNext, std::make_shared<BS::Arrow> (params (C::control, C::accent, C::onControl, C::buttonText, T::button, 20, 20, 10, 7, 10, 6, 36), 1) },
        { B::hyperlink, std::make_shared<BS::Hyperlink> (params (C::transparent, C::transparent, C::buttonText, C::accent, T::body, 18, 4, 2, 0, 0, 0, 36)) },
        { B::listItem, std::make_shared<BS::ListItem> (params (C::transparent, C::transparent, C::buttonText, C::accent, T::label, 20, 20, 10, 12, 12, 12, 33)) },
    });

    // Chip styles.
    Styles::ChipStyle::Params chip;
    chip.stateColours = { std::pair<C, C> { C::control, C::onControl }, std::pair<C, C> { C::accent, C::buttonText } };
    chip.offTextAlpha = 0.73f;
    chip.minHeight = 24.0f;
    chip.minWidth = 48.0f;
    chip.margin = 12.0f;
    chip.justification = just (36);
    using ChipScheme = Scheme<ChipKind, std::shared_ptr<Style<Chip>>>;
    set<ChipScheme> ({
        { ChipKind::filter, std::make_shared<ChipStyles::Filter> (chip) },
        { ChipKind::filterAlt, std::make_shared<ChipStyles::Filter> (chip) },
    });

    // Fader styles: every kind draws alike; the fader's kind decides the rest.
    auto fader = []
    {
        return std::make_shared<Styles::FaderStyle> (C::control, C::accent, C::muted, C::modulation,
                                                     C::muted, C::onControl, C::onControl, C::accent, 18.0f, 150.0f);
    };
    using FaderScheme = Scheme<FaderKind, std::shared_ptr<Style<Fader>>>;
    using F = FaderKind;
    set<FaderScheme> ({
        { F::vertical, fader() }, { F::verticalBipolar, fader() }, { F::verticalModulated, fader() },
        { F::horizontal, fader() }, { F::horizontalBipolar, fader() }, { F::horizontalModulated, fader() },
        { F::verticalDiscrete, fader() },
    });

    auto dial = [] { return std::make_shared<Styles::DialStyle> (C::track, C::accent, C::modulation, C::control, C::knob); };
    using DialScheme = Scheme<DialKind, std::shared_ptr<Style<Dial>>>;
    using D = DialKind;
    set<DialScheme> ({
        { D::small, dial() }, { D::smallAlt, dial() }, { D::large, dial() },
        { D::largeAlt, dial() }, { D::extraLarge, dial() }, { D::extraLargeAlt, dial() },
    });
}
} // namespace kavi::gui
