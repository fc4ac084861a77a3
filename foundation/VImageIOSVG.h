#pragma once

#include "foundation/VImage.h"
#include "foundation/VXMLDocument.h"

namespace VFoundation
{
/** SVG paths (with an optional query of frames, transforms and attribute
    modifiers) resolve to pre-rendered PNG files named from the path; the SVG
    document itself is read and modified but not drawn. Malformed queries
    throw a text ("Bad file arguments", "Bad XML path request"). */
class VImageIOSVG : public VObject, public IImageIO
{
    V_DECLARE_CLASS (VImageIOSVG)

    VImageIOSVG (VClass* cls = nullptr);

    VImage* LoadImageFromFile (const char* path) const override;
    bool SaveImageToFile (const VImage& image, const VString& path) const override;
    bool SupportsFilesWithExtension (const VString& ext) const override;

    virtual void Hash128 (const char* text, char* out) const;
    virtual void ApplyXmlModifier (VXMLDocument& doc, const VString& modifier, float position) const;
    virtual void ApplyRotateTransform (VXMLDocument& doc, VString value, float position) const;
    virtual void ApplyTranslateTransform (VXMLDocument& doc, VString value, float position) const;
    virtual void ApplySymbolTransform (VXMLDocument& doc, VString value, float position) const;
    virtual void ApplyPiesliceTransform (VXMLDocument& doc, VString value, float position) const;
    virtual void ApplyPiesliceBiTransform (VXMLDocument& doc, VString value, float position) const;

    /** The folder the pre-rendered PNG files are looked for first; created. */
    static SString CacheFolder();
    /** The PNG file name for frame `frame` of `path` (empty when an "oid"
        name is refused). */
    static SString PngNameFor (const char* path, int frames, int frame);
    /** Parameter names longer than this, or holding '/' or "..", are refused. */
    static constexpr size_t kMaxOidLength = 259;
};
} // namespace VFoundation
