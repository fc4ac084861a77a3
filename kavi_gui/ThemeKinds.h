#pragma once

#include <cstdint>

namespace kavi::gui
{
/** Colour roles of the kit. */
enum class ColourKind : std::int32_t
{
    accent,
    muted,
    background,
    card,
    surface,
    knob,
    divider,
    well,
    item,
    track,
    control,
    alert,
    buttonText,
    text,
    onControl,
    placeholder,
    contrast,
    transparent,
    contrastSoft,
    modulation
};

/** Text styles of the kit. */
enum class TypefaceKind : std::int32_t
{
    title,
    headingCaps,
    label,
    body,
    button,
    value,
    display,
    caption,
    bodyCaps,
    largeBody,
    largeTitle
};

enum class ButtonKind : std::int32_t
{
    contained,
    containedSecondary,
    containedIcon,
    text,
    increment,
    decrement,
    incrementRaised,
    decrementRaised,
    iconPlain,
    iconRound,
    iconToolbar,
    favourite,
    tab,
    arrowBack,
    arrowNext,
    hyperlink,
    listItem
};

enum class FaderKind : std::int32_t
{
    vertical,
    verticalBipolar,
    verticalModulated,
    horizontal,
    horizontalBipolar,
    horizontalModulated,
    verticalDiscrete
};

enum class DialKind : std::int32_t
{
    small,
    smallAlt,
    large,
    largeAlt,
    extraLarge,
    extraLargeAlt
};

enum class ChipKind : std::int32_t
{
    filter,
    filterAlt
};

enum class BackgroundKind : std::int32_t
{
    page,
    card,
    cardHeader,
    panel,
    cardAlt,
    shade
};

/** The number of enumerators of each kind enumeration; a scheme is complete
    when it holds this many values. */
template <typename Kind> struct KindCount;
template <> struct KindCount<ColourKind>     { static constexpr int value = 20; };
template <> struct KindCount<TypefaceKind>   { static constexpr int value = 11; };
template <> struct KindCount<ButtonKind>     { static constexpr int value = 17; };
template <> struct KindCount<FaderKind>      { static constexpr int value = 7; };
template <> struct KindCount<DialKind>       { static constexpr int value = 6; };
template <> struct KindCount<ChipKind>       { static constexpr int value = 2; };
template <> struct KindCount<BackgroundKind> { static constexpr int value = 6; };
} // namespace kavi::gui
