#pragma once

#include "foundation/SString.h"
#include "foundation/VObject.h"

#include <string>

namespace VFoundation
{
/** Reference-counted string object: a VObject that is also an SString. */
class VString : public VObject, public SString
{
    V_DECLARE_CLASS (VString)

    VString (VClass* cls = nullptr);
    VString (const VString& other, VClass* cls = nullptr);
    VString (const SString& other, VClass* cls = nullptr);
    VString (const char* text, VClass* cls = nullptr);
    VString (const std::string& text, VClass* cls = nullptr);
    ~VString() override = default;

    static VString* NewString (const char* text);
    static VString& EmptyString();

    VString& operator= (const char* text) { SString::operator= (text); return *this; }
    VString& operator= (const SString& other) { SString::operator= (other); return *this; }
    VString& operator= (const VString& other) { SString::operator= (other); return *this; }
    VString& operator= (SString&& other) noexcept { SString::operator= (std::move (other)); return *this; }
    VString& operator= (VString&& other) noexcept { SString::operator= (std::move (other)); return *this; }
    VString& operator= (int value) { SString::operator= (value); return *this; }
    VString& operator= (float value) { SString::operator= (value); return *this; }
    VString& operator= (double value) { SString::operator= (value); return *this; }

    using SString::operator==;
    using SString::operator!=;

    VObject* Copy() const override;
    void SerializeAsXML (VXMLFile& file) override;
    bool IsEqual (const VObject& other) const override;

    static int CStringReverseFind (const char* text, char c, unsigned n);
};

/** Number formatting into small fixed-width fields (parameter displays).
    `out` needs room for width + 2 bytes. */
struct VStringOut
{
    static void float2string (double value, char* out, int width, bool forceSign);
    static void long2string (int value, char* out, int width, bool padToWidth, bool forceSign);
};
} // namespace VFoundation
