#pragma once

#include "foundation/VObjectArray.h"
#include "foundation/VString.h"

namespace VFoundation
{
/** RGBA colour with channels clamped to 0..255 (not premultiplied). */
class SColour
{
public:
    SColour() = default;
    SColour (int r, int g, int b, int a) : m_red (r), m_green (g), m_blue (b), m_alpha (a) {}
    virtual ~SColour() = default;

    /** Hexadecimal forms here; every other text goes to the VString form. */
    void SetColourFromString (const char* text);
    /** Decimal lists, registry names and "id:" names with modifiers. */
    void SetColourFromString (const VString& text);
    /** Format 0 "%d, %d, %d, %d", 1 "[r:%d g:%d b:%d a:%d]", else "". The
        caller owns the new string. */
    VString* GetColourAsString (int format) const;

    void fSetH (float hue);
    void fSetS (float saturation);
    void fSetV (float value);
    void GetHSV (float& h, float& s, float& v) const;

    std::int32_t m_red = 0;
    std::int32_t m_green = 0;
    std::int32_t m_blue = 0;
    std::int32_t m_alpha = 0;

private:
    void setFromHSV (float h, float s, float v, float alphaFraction);
};

/** A colour object with an optional name; named colours can be registered
    for colour texts to refer to. */
class VColour : public VObject, public SColour
{
    V_DECLARE_CLASS (VColour)

    VColour (VClass* cls = nullptr);
    VColour (unsigned int packed, const char* name, VClass* cls = nullptr);
    ~VColour() override;

    VObject* Copy() const override;
    void SerializeAsXML (VXMLFile& file) override;
    bool IsEqual (const VObject& other) const override;

    const VString* Name() const { return m_name; }
    void SetName (const char* name);

    /** Borrowed: no reference is added. */
    static VColour* GetVColourNamed (const char* name);
    static void ReleaseAllStaticColours();
    static void InitAllNamedColours();

    static VObjectArrayTmpl<VColour>* ms_namedColoursArray;
    static const char* ms_pchRedTag;
    static const char* ms_pchGreenTag;
    static const char* ms_pchBlueTag;
    static const char* ms_pchAlphaTag;

private:
    VString* m_name = nullptr;
};
} // namespace VFoundation
