#pragma once

#include "foundation/VGeometry.h"
#include "foundation/VObjectArray.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace VFoundation
{
class VData;
class VImage;

/** The platform bitmap behind an image (a null image when there is none). */
using VBitmap = juce::Image;

/** Interface of image readers and writers. */
class IImageIO
{
public:
    virtual ~IImageIO() = default;
    /** A new image (one reference for the caller), or null. */
    virtual VImage* LoadImageFromFile (const char* path) const = 0;
    virtual bool SaveImageToFile (const VImage& image, const VString& path) const = 0;
    virtual bool SupportsFilesWithExtension (const VString& ext) const = 0;
};

/** A bitmap image with the path it was loaded from; loaded through
    ImageFromFile, optionally shared through a class-level cache and loaded
    only on first use. */
class VImage : public VObject
{
    V_DECLARE_CLASS (VImage)

    VImage (VClass* cls = nullptr);
    ~VImage() override;

    /** The image for `path` (one reference for the caller), or null. Never
        throws: reader failures are logged and give null. */
    static VImage* ImageFromFile (const char* path, bool noCache);
    static bool AddImageToCache (VImage* image);

    void DeferredLoad() const;
    void SetImageRef (const VBitmap& bitmap, bool fromFile);
    virtual void PurgeBitmapData();

    const VString& GetName() const;
    void SetName (const char* name);
    const VBitmap& GetImageRef() const;
    SSize GetSize() const;
    bool IsDeferred() const { return m_deferred; }
    bool IsFromFile() const { return m_fromFile; }
    void SetDeferred (bool deferred) { m_deferred = deferred; }

    static VObjectArrayTmpl<VImage>* ms_imageCache;
    static VObject* ms_imageNames;
    static VString* ms_defaultImageResourcePath;
    static bool ms_deferEnabled;
    static int ms_cacheSize;

    /** The default folder, created holding "" on first need. */
    static VString& DefaultImageResourcePath();

protected:
    friend class VImageFilmStrip;
    friend class VImageIODefault;
    friend class VImageIOSVG;

    mutable VBitmap m_imageRef;
    mutable void* m_layerRef = nullptr;
    VString* m_name = nullptr;
    mutable bool m_fromFile = false;
    mutable SSize m_size;
    mutable bool m_deferred = false;
};

/** An image made of frame images; its own size is one frame's. */
class VImageFilmStrip : public VImage
{
    V_DECLARE_CLASS (VImageFilmStrip)

    explicit VImageFilmStrip (const char* name = nullptr, VClass* cls = nullptr);
    ~VImageFilmStrip() override;

    void PurgeBitmapData() override;
    virtual void CopyHandles (const VImageFilmStrip* other, bool copyName);

    VObjectArrayTmpl<VImage> m_frames;
};

/** Reader of the common bitmap formats through JUCE's image formats. */
class VImageIODefault : public VObject, public IImageIO
{
    V_DECLARE_CLASS (VImageIODefault)

    using ByteVector = std::vector<std::uint8_t>;

    VImageIODefault (VClass* cls = nullptr);

    VImage* LoadImageFromFile (const char* path) const override;
    /** Nothing is written in this system; reports false. */
    bool SaveImageToFile (const VImage& image, const VString& path) const override;
    bool SupportsFilesWithExtension (const VString& ext) const override;
    /** `data` holds width x height RGBA pixels, straight alpha, bottom row
        first. The caller owns the new image. */
    virtual VImage* CreateImageFromData (const VData* data, int width, int height) const;
    /** RGBA premultiplied, top row first. */
    virtual VObjectRef<VData> CreateDataFromImage (const VImage* image) const;
    virtual VBitmap ResizeClone (const VBitmap& image, int width, int height) const;
    virtual bool WriteBasicPNG (const VString& path, unsigned int width, unsigned int height,
                                const unsigned char* pixels) const;
    virtual void AddChunkCRC (ByteVector* out, const char* type, const ByteVector* data) const;
};
} // namespace VFoundation
