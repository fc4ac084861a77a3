#include "foundation/VColour.h"

#include "foundation/VStringMap.h"
#include "foundation/VXMLFile.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace VFoundation
{
namespace
{
int clamp255 (long v) { return v < 0 ? 0 : (v > 255 ? 255 : static_cast<int> (v)); }
float clamp01 (float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

int hexPair (const char* p)
{
    char two[3] = { p[0], p[1], '\0' };
    return static_cast<int> (std::strtol (two, nullptr, 16)) & 0xff;
}

/** Skips everything up to the first digit and reads the integer there. */
long firstInteger (const char* text)
{
    while (*text != '\0' && ! (*text >= '0' && *text <= '9'))
        ++text;
    return *text != '\0' ? std::strtol (text, nullptr, 10) : 0;
}
} // namespace

void SColour::SetColourFromString (const char* text)
{
    if (text == nullptr)
        return;
    if (text[0] == '#')
    {
        const size_t n = std::strlen (text);
        if (n < 7)
            return;
        m_red = hexPair (text + 1);
        m_green = hexPair (text + 3);
        m_blue = hexPair (text + 5);
        m_alpha = n >= 9 ? hexPair (text + 7) : 255;
        return;
    }
    SetColourFromString (VString (text));
}

void SColour::GetHSV (float& h, float& s, float& v) const
{
    const float r = m_red / 255.0f, g = m_green / 255.0f, b = m_blue / 255.0f;
    const float mx = std::fmax (r, std::fmax (g, b));
    const float mn = std::fmin (r, std::fmin (g, b));
    v = mx;
    s = mx > 0.0f ? (mx - mn) / mx : 0.0f;
    h = 0.0f;
    if (mx == 0.0f || s == 0.0f)
        return;
    const float d = mx - mn;
    if (r == mx)
        h = (g - b) / d;
    else if (g == mx)
        h = (b - r) / d + 2.0f;
    else
        h = (r - g) / d + 4.0f;
    h /= 6.0f;
    if (h < 0.0f)
        h += 1.0f;
}

void SColour::setFromHSV (float h, float s, float v, float alphaFraction)
{
    const float hh = h < 0.0f ? 0.0f : h;
    const int i = static_cast<int> (hh * 359.0f / 60.0f);
    const float f = h * 359.0f / 60.0f - static_cast<float> (i);
    const float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
    float r, g, b;
    switch (i)
    {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        default: r = v, g = p, b = q; break;
    }
    m_red = clamp255 (static_cast<long> (r * 255.0f));
    m_green = clamp255 (static_cast<long> (g * 255.0f));
    m_blue = clamp255 (static_cast<long> (b * 255.0f));
    m_alpha = clamp255 (static_cast<long> (alphaFraction * 255.0f));
}

void SColour::fSetH (float hue)
{
    while (hue < 0.0f)
        hue += 1.0f;
    while (hue > 1.0f)
        hue -= 1.0f;
    float h, s, v;
    GetHSV (h, s, v);
    setFromHSV (hue, s, v, 1.0f);
}

void SColour::fSetS (float saturation)
{
    float h, s, v;
    GetHSV (h, s, v);
    setFromHSV (h, saturation < 0.0f ? 0.0f : saturation, v, 1.0f);
}

void SColour::fSetV (float value)
{
    float h, s, v;
    GetHSV (h, s, v);
    value = value < 0.0f ? 0.0f : (value > 0.99f ? 0.99f : value);
    setFromHSV (h, s, value, m_alpha / 255.0f);
}

namespace
{
/** The component a modifier letter names; 0 when none. */
bool isComponent (char c) { return std::strchr ("rgbahsv", c) != nullptr && c != '\0'; }

int readInt (SColour& c, char comp)
{
    float h, s, v;
    c.GetHSV (h, s, v);
    switch (comp)
    {
        case 'r': return c.m_red;
        case 'g': return c.m_green;
        case 'b': return c.m_blue;
        case 'a': return c.m_alpha;
        case 'h': return static_cast<int> (h * 255.0f);
        case 's': return static_cast<int> (s * 255.0f);
        default: return static_cast<int> (v * 255.0f);
    }
}

float readReal (SColour& c, char comp)
{
    float h, s, v;
    c.GetHSV (h, s, v);
    switch (comp)
    {
        case 'r': return c.m_red / 255.0f;
        case 'g': return c.m_green / 255.0f;
        case 'b': return c.m_blue / 255.0f;
        case 'a': return c.m_alpha / 255.0f;
        case 'h': return h;
        case 's': return s;
        default: return v;
    }
}

void writeInt (SColour& c, char comp, int n)
{
    switch (comp)
    {
        case 'r': c.m_red = clamp255 (n); break;
        case 'g': c.m_green = clamp255 (n); break;
        case 'b': c.m_blue = clamp255 (n); break;
        case 'a': c.m_alpha = clamp255 (n); break;
        case 'h': c.fSetH (n / 255.0f); break;
        case 's': c.fSetS (n / 255.0f); break;
        default: c.fSetV (n / 255.0f); break;
    }
}

void writeReal (SColour& c, char comp, float x)
{
    switch (comp)
    {
        case 'r': c.m_red = clamp255 (static_cast<long> (x * 255.0f)); break;
        case 'g': c.m_green = clamp255 (static_cast<long> (x * 255.0f)); break;
        case 'b': c.m_blue = clamp255 (static_cast<long> (x * 255.0f)); break;
        case 'a': c.m_alpha = clamp255 (static_cast<long> (x * 255.0f)); break;
        case 'h': c.fSetH (x); break;
        case 's': c.fSetS (x); break;
        default: c.fSetV (x); break;
    }
}

void copyChannels (SColour& to, const SColour& from)
{
    to.m_red = from.m_red;
    to.m_green = from.m_green;
    to.m_blue = from.m_blue;
    to.m_alpha = from.m_alpha;
}
} // namespace

void SColour::SetColourFromString (const VString& text)
{
    VStringTokenizer tokens (text, ',');
    int count = tokens.GetNumberOfTokens();
    if (count <= 2)
    {
        tokens.SetTokenizationCharacter (' ');
        count = tokens.GetNumberOfTokens();
    }
    tokens.ResetIterator();
    std::vector<SString> pieces;
    SString piece;
    while (tokens.GetNextToken (piece))
        pieces.push_back (piece);

    if (! pieces.empty() && pieces[0].HasPrefix ("id:", false))
    {
        VColour* named = VColour::GetVColourNamed (pieces[0].CString() + 3);
        if (named == nullptr)
            return;
        copyChannels (*this, *named);
        char component = 0;
        for (size_t i = 1; i < pieces.size(); ++i)
        {
            const char* p = pieces[i].CString();
            if (*p == '\0')
                continue;
            if (isComponent (*p))
                component = *p;
            else if (component == 0)
                continue;
            const char op = p[1];
            if (op >= '0' && op <= '9')
                writeInt (*this, component, std::atoi (p + 1));
            else if (op == '+')
                writeInt (*this, component, clamp255 (readInt (*this, component) + std::atoi (p + 2)));
            else if (op == '-')
                writeInt (*this, component, clamp255 (readInt (*this, component) - std::atoi (p + 2)));
            else if (op == '*')
                writeReal (*this, component,
                           clamp01 (readReal (*this, component) * static_cast<float> (std::atof (p + 2))));
        }
        return;
    }

    if (pieces.size() > 2)
    {
        int channels[4] = { 0, 0, 0, 255 };
        for (size_t i = 0; i < 4 && i < pieces.size(); ++i)
            channels[i] = clamp255 (firstInteger (pieces[i].CString()));
        m_red = channels[0];
        m_green = channels[1];
        m_blue = channels[2];
        m_alpha = channels[3];
        return;
    }

    if (VColour* named = VColour::GetVColourNamed (text.CString()))
        copyChannels (*this, *named);
}

VString* SColour::GetColourAsString (int format) const
{
    auto* s = new VString();
    if (format == 0)
        s->Format ("%d, %d, %d, %d", m_red, m_green, m_blue, m_alpha);
    else if (format == 1)
        s->Format ("[r:%d g:%d b:%d a:%d]", m_red, m_green, m_blue, m_alpha);
    return s;
}

//==============================================================================
VObjectArrayTmpl<VColour>* VColour::ms_namedColoursArray = nullptr;
const char* VColour::ms_pchRedTag = "red";
const char* VColour::ms_pchGreenTag = "green";
const char* VColour::ms_pchBlueTag = "blue";
const char* VColour::ms_pchAlphaTag = "alpha";

V_IMPLEMENT_CLASS_WITH_HOOKS (VColour, VObject)

void VColour::InitializeClass()
{
    if (ms_namedColoursArray == nullptr)
        ms_namedColoursArray = new VObjectArrayTmpl<VColour>();
}

void VColour::UninitializeClass()
{
    if (ms_namedColoursArray == nullptr)
        return;
    ms_namedColoursArray->RemoveAllObjects();
    ms_namedColoursArray->Release();
    ms_namedColoursArray = nullptr;
}

void VColour::ReleaseAllStaticColours()
{
    if (ms_namedColoursArray != nullptr)
        ms_namedColoursArray->RemoveAllObjects();
}

void VColour::InitAllNamedColours() {}

VColour::VColour (VClass* cls) : VObject (cls != nullptr ? cls : TheClass()), SColour (0, 0, 0, 255) {}

VColour::VColour (unsigned int packed, const char* name, VClass* cls)
    : VObject (cls != nullptr ? cls : TheClass()),
      SColour (static_cast<int> (packed & 0xff), static_cast<int> ((packed >> 8) & 0xff),
               static_cast<int> ((packed >> 16) & 0xff), 255)
{
    if (name != nullptr)
        m_name = new VString (name);
}

VColour::~VColour()
{
    if (m_name != nullptr)
        m_name->Release();
}

void VColour::SetName (const char* name)
{
    if (m_name == nullptr)
        m_name = new VString();
    *m_name = name != nullptr ? name : "";
}

VObject* VColour::Copy() const
{
    auto* c = new VColour();
    copyChannels (*c, *this);
    return c;
}

bool VColour::IsEqual (const VObject& other) const
{
    if (other.Class() != Class())
        return false;
    const auto& o = static_cast<const VColour&> (other);
    return o.m_red == m_red && o.m_green == m_green && o.m_blue == m_blue && o.m_alpha == m_alpha;
}

VColour* VColour::GetVColourNamed (const char* name)
{
    if (name == nullptr || ms_namedColoursArray == nullptr)
        return nullptr;
    for (int i = 0; i < ms_namedColoursArray->Count(); ++i)
    {
        VColour* c = ms_namedColoursArray->TypedObjectAtIndex (i);
        if (c != nullptr && c->m_name != nullptr && ! c->m_name->IsEmpty()
            && ::strcasecmp (c->m_name->CString(), name) == 0)
            return c;
    }
    return nullptr;
}

void VColour::SerializeAsXML (VXMLFile& file)
{
    VObject::SerializeAsXML (file);
    if (file.IsSaving())
    {
        VString* text = GetColourAsString (1);
        file.WriteAttribute ("colour", *text);
        text->Release();
        return;
    }
    const char* text = nullptr;
    const bool hasColour = file.ReadAttribute ("colour", text);
    if (hasColour)
        SColour::SetColourFromString (text);
    const char* name = nullptr;
    if (file.ReadAttribute ("name", name))
        SetName (name);
    if (hasColour)
        return;
    int v = 0;
    if (file.ReadAttribute (ms_pchRedTag, v))
        m_red = clamp255 (v);
    if (file.ReadAttribute (ms_pchGreenTag, v))
        m_green = clamp255 (v);
    if (file.ReadAttribute (ms_pchBlueTag, v))
        m_blue = clamp255 (v);
    if (file.ReadAttribute (ms_pchAlphaTag, v))
        m_alpha = clamp255 (v);
}
} // namespace VFoundation
