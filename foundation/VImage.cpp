#include "foundation/VImage.h"

#include "foundation/VApp.h"
#include "foundation/VData.h"
#include "foundation/VFile.h"
#include "foundation/VImageIOSVG.h"
#include "foundation/VLog.h"

#include <cstdio>
#include <cstring>

namespace VFoundation
{
VObjectArrayTmpl<VImage>* VImage::ms_imageCache = nullptr;
VObject* VImage::ms_imageNames = nullptr;
VString* VImage::ms_defaultImageResourcePath = nullptr;
bool VImage::ms_deferEnabled = false;
int VImage::ms_cacheSize = 0;

V_IMPLEMENT_CLASS_WITH_HOOKS (VImage, VObject)

void VImage::InitializeClass() {}

void VImage::UninitializeClass()
{
    if (ms_defaultImageResourcePath != nullptr)
        ms_defaultImageResourcePath->Release();
    ms_defaultImageResourcePath = nullptr;
    if (ms_imageCache != nullptr)
        ms_imageCache->Release();
    ms_imageCache = nullptr;
    if (ms_imageNames != nullptr)
        ms_imageNames->Release();
    ms_imageNames = nullptr;
    ms_cacheSize = 0;
}

VImage::VImage (VClass* cls) : VObject (cls != nullptr ? cls : TheClass()) {}

VImage::~VImage()
{
    if (m_name != nullptr)
        m_name->Release();
}

VString& VImage::DefaultImageResourcePath()
{
    if (ms_defaultImageResourcePath == nullptr)
        ms_defaultImageResourcePath = new VString ("");
    return *ms_defaultImageResourcePath;
}

const VString& VImage::GetName() const { return m_name != nullptr ? *m_name : VString::EmptyString(); }

void VImage::SetName (const char* name)
{
    if (m_name != nullptr)
        m_name->Release();
    m_name = name != nullptr ? new VString (name) : nullptr;
}

const VBitmap& VImage::GetImageRef() const
{
    if (m_deferred)
        DeferredLoad();
    return m_imageRef;
}

SSize VImage::GetSize() const
{
    if (m_deferred)
        DeferredLoad();
    return m_size;
}

void VImage::SetImageRef (const VBitmap& bitmap, bool fromFile)
{
    if (m_deferred)
        DeferredLoad();
    m_imageRef = bitmap;
    m_layerRef = nullptr;
    m_fromFile = fromFile;
    m_size = bitmap.isValid() ? SSize { bitmap.getWidth(), bitmap.getHeight() } : SSize {};
}

void VImage::PurgeBitmapData()
{
    m_imageRef = VBitmap();
    m_layerRef = nullptr;
    m_deferred = true;
}

bool VImage::AddImageToCache (VImage* image)
{
    if (ms_imageCache == nullptr || ms_imageNames == nullptr || image == nullptr)
        return false;
    for (int i = 0; i < ms_imageCache->Count(); ++i)
    {
        VImage* cached = ms_imageCache->TypedObjectAtIndex (i);
        if (cached != nullptr && std::strcmp (cached->GetName().CString(), image->GetName().CString()) == 0)
            return true;
    }
    ms_imageCache->AddObject (image);
    return true;
}

void VImage::DeferredLoad() const
{
    const bool savedDefer = ms_deferEnabled;
    ms_deferEnabled = false;
    if (m_name == nullptr)
    {
        ms_deferEnabled = savedDefer;
        return;
    }
    const char* name = m_name->CString();
    const char* separator = std::strstr (name, "::");
    const char* loadPath = separator != nullptr ? separator + 2 : name;
    auto* self = const_cast<VImage*> (this);
    if (VImage* loaded = ImageFromFile (loadPath, true))
    {
        if (loaded->IsKindOfClass (VImageFilmStrip::TheClass()) && IsKindOfClass (VImageFilmStrip::TheClass()))
            static_cast<VImageFilmStrip*> (self)->CopyHandles (static_cast<VImageFilmStrip*> (loaded), false);
        else
        {
            m_imageRef = loaded->m_imageRef;
            m_layerRef = loaded->m_layerRef;
            m_fromFile = loaded->m_fromFile;
            m_size = loaded->m_size;
            m_deferred = false;
            loaded->m_imageRef = VBitmap();
            loaded->m_layerRef = nullptr;
        }
        AddImageToCache (self);
        loaded->Release();
    }
    else
        AddImageToCache (self);
    ms_deferEnabled = savedDefer;
}

namespace
{
VImage* loadUnguarded (const char* path, bool noCache)
{
    char working[260];
    SString::snprintf (working, sizeof (working), "%s", path);
    SString full;
    if (path[0] == '/')
        full = path;
    else
    {
        full = VImage::DefaultImageResourcePath();
        full.AppendPathComponent (path);
    }
    if (char* q = std::strchr (working, '?'))
        *q = '\0';
    VFileManager::MakePathUseHostSeparator (working);

    if (! noCache && VImage::ms_imageCache != nullptr)
        for (int i = 0; i < VImage::ms_imageCache->Count(); ++i)
        {
            VImage* cached = VImage::ms_imageCache->TypedObjectAtIndex (i);
            if (cached != nullptr && std::strcmp (cached->GetName().CString(), full.CString()) == 0)
            {
                cached->Retain();
                return cached;
            }
        }

    const char* dot = std::strrchr (working, '.');
    if (dot == nullptr)
        return nullptr;
    const VString ext (dot + 1);

    VImage* image = nullptr;
    VImageIODefault defaultReader;
    if (defaultReader.SupportsFilesWithExtension (ext))
    {
        if (VImage::ms_deferEnabled)
        {
            image = new VImage();
            image->SetName (full.CString());
            image->SetDeferred (true);
            VImage::AddImageToCache (image);
            return image;
        }
        image = defaultReader.LoadImageFromFile (full.CString());
    }
    else if (SString::stricmp (ext.CString(), "svg") == 0)
    {
        VObjectRef<VImageIOSVG> svg;
        svg.adopt (new VImageIOSVG());
        image = svg->LoadImageFromFile (full.CString());
    }
    if (image != nullptr)
    {
        if (! noCache)
            VImage::AddImageToCache (image);
        return image;
    }
    VLog::Trace ("Failed to load image %s\n", working);
    return nullptr;
}
} // namespace

VImage* VImage::ImageFromFile (const char* path, bool noCache)
{
    if (path == nullptr || *path == '\0')
        return nullptr;
    // Reader failures never leave the image layer as exceptions.
    try
    {
        return loadUnguarded (path, noCache);
    }
    catch (const char* message)
    {
        VLog::Trace ("VImage::ImageFromFile - %s: %s\n", message != nullptr ? message : "error", path);
    }
    catch (int)
    {
        VLog::Trace ("VImage::ImageFromFile - module not named: %s\n", path);
    }
    catch (...)
    {
        VLog::Trace ("VImage::ImageFromFile - unexpected failure: %s\n", path);
    }
    return nullptr;
}

//==============================================================================
V_IMPLEMENT_CLASS_RECORD (VImageFilmStrip, VImage, "VImageFilmStrip")
VImageFilmStrip* VImageFilmStrip::New() { return nullptr; }
void VImageFilmStrip::InitializeClass() {}
void VImageFilmStrip::UninitializeClass() {}

VImageFilmStrip::VImageFilmStrip (const char* name, VClass* cls) : VImage (cls != nullptr ? cls : TheClass())
{
    if (name != nullptr)
        SetName (name);
}

VImageFilmStrip::~VImageFilmStrip() { m_frames.RemoveAllObjects(); }

void VImageFilmStrip::PurgeBitmapData()
{
    m_frames.RemoveAllObjects();
    m_deferred = true;
}

void VImageFilmStrip::CopyHandles (const VImageFilmStrip* other, bool copyName)
{
    if (other == nullptr)
        return;
    if (copyName)
        SetName (other->m_name != nullptr ? other->m_name->CString() : nullptr);
    m_fromFile = other->m_fromFile;
    m_size = other->m_size;
    m_deferred = other->m_deferred;
    m_frames.RemoveAllObjects();
    for (int i = 0; i < other->m_frames.Count(); ++i)
        m_frames.AddObject (other->m_frames.ObjectAtIndex (i));
}

//==============================================================================
V_IMPLEMENT_CLASS (VImageIODefault, VObject)

VImageIODefault::VImageIODefault (VClass* cls) : VObject (cls != nullptr ? cls : TheClass()) {}

bool VImageIODefault::SupportsFilesWithExtension (const VString& ext) const
{
    for (const char* e : { "jpg", "jpeg", "png", "bmp", "tiff", "gif" })
        if (SString::stricmp (ext.CString(), e) == 0)
            return true;
    return false;
}

VBitmap VImageIODefault::ResizeClone (const VBitmap& image, int width, int height) const
{
    if (! image.isValid() || width <= 0 || height <= 0)
        return {};
    return image.rescaled (width, height, juce::Graphics::highResamplingQuality);
}

VImage* VImageIODefault::LoadImageFromFile (const char* path) const
{
    std::FILE* f = path != nullptr ? std::fopen (path, "rb") : nullptr;
    if (f == nullptr)
    {
        VLog::Trace ("Failed to load image (no provider): %s\n", path != nullptr ? path : "");
        return nullptr;
    }
    juce::MemoryBlock bytes;
    char buffer[65536];
    bool readError = false;
    for (;;)
    {
        const size_t n = std::fread (buffer, 1, sizeof (buffer), f);
        if (n > 0)
            bytes.append (buffer, n);
        if (n < sizeof (buffer))
        {
            readError = std::ferror (f) != 0;
            break;
        }
    }
    std::fclose (f);
    if (readError || bytes.getSize() == 0)
    {
        VLog::Trace ("Failed to load image (no data): %s\n", path);
        return nullptr;
    }
    VBitmap bitmap = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
    if (! bitmap.isValid())
    {
        VLog::Trace ("Failed to load image (no bitmap): %s\n", path);
        return nullptr;
    }
    const float factor = VApp::GetUIScalingFactor();
    if (factor != 1.0f)
    {
        const int w = bitmap.getWidth(), h = bitmap.getHeight();
        const int newWidth = static_cast<int> (static_cast<float> (w) * factor);
        int newHeight;
        if (w > 0 && h / w >= 32)
            newHeight = static_cast<int> (static_cast<float> (h / 128) * factor) * 128;
        else
            newHeight = static_cast<int> (static_cast<float> (h) * factor);
        bitmap = ResizeClone (bitmap, newWidth, newHeight);
    }
    auto* image = new VImage();
    image->SetImageRef (bitmap, false);
    image->SetName (path);
    image->m_fromFile = true;
    return image;
}

bool VImageIODefault::SaveImageToFile (const VImage& image, const VString& path) const
{
    auto pixels = CreateDataFromImage (&image);
    const SSize size = image.GetSize();
    return WriteBasicPNG (path, static_cast<unsigned> (size.width), static_cast<unsigned> (size.height),
                          pixels ? pixels->Bytes() : nullptr);
}

bool VImageIODefault::WriteBasicPNG (const VString&, unsigned int, unsigned int, const unsigned char*) const
{
    return false;
}

VImage* VImageIODefault::CreateImageFromData (const VData* data, int width, int height) const
{
    auto* image = new VImage();
    if (data == nullptr || width <= 0 || height <= 0
        || data->Length() < static_cast<unsigned long> (width) * static_cast<unsigned long> (height) * 4ul)
    {
        VLog::Trace ("CGImageCreate failed? No image ref!\n");
        return image;
    }
    VBitmap bitmap (juce::Image::ARGB, width, height, true);
    {
        juce::Image::BitmapData pixels (bitmap, juce::Image::BitmapData::writeOnly);
        const unsigned char* src = data->Bytes();
        for (int row = 0; row < height; ++row)
        {
            const unsigned char* in = src + static_cast<size_t> (height - 1 - row) * static_cast<size_t> (width) * 4;
            for (int x = 0; x < width; ++x)
            {
                const unsigned a = in[x * 4 + 3];
                auto* out = pixels.getPixelPointer (x, row);
                // JUCE's ARGB pixels are premultiplied B, G, R, A in memory.
                out[0] = static_cast<juce::uint8> ((a * in[x * 4 + 2]) >> 8);
                out[1] = static_cast<juce::uint8> ((a * in[x * 4 + 1]) >> 8);
                out[2] = static_cast<juce::uint8> ((a * in[x * 4 + 0]) >> 8);
                out[3] = static_cast<juce::uint8> (a);
            }
        }
    }
    image->SetImageRef (bitmap, false);
    return image;
}

VObjectRef<VData> VImageIODefault::CreateDataFromImage (const VImage* image) const
{
    VObjectRef<VData> result;
    if (image == nullptr)
        return result;
    const SSize size = image->GetSize();
    const int w = size.width > 0 ? size.width : 0, h = size.height > 0 ? size.height : 0;
    result.adopt (new VData (static_cast<unsigned long> (w) * static_cast<unsigned long> (h) * 4ul));
    const VBitmap& bitmap = image->GetImageRef();
    if (! bitmap.isValid() || w == 0 || h == 0)
        return result;
    VBitmap argb = bitmap.convertedToFormat (juce::Image::ARGB);
    juce::Image::BitmapData pixels (argb, juce::Image::BitmapData::readOnly);
    unsigned char* out = result->Bytes();
    for (int y = 0; y < h && y < argb.getHeight(); ++y)
        for (int x = 0; x < w && x < argb.getWidth(); ++x)
        {
            const auto* p = pixels.getPixelPointer (x, y);
            unsigned char* o = out + (static_cast<size_t> (y) * static_cast<size_t> (w) + static_cast<size_t> (x)) * 4;
            if (p[3] == 0)
                continue;
            o[0] = p[2];
            o[1] = p[1];
            o[2] = p[0];
            o[3] = p[3];
        }
    return result;
}

void VImageIODefault::AddChunkCRC (ByteVector* out, const char* type, const ByteVector* data) const
{
    if (out == nullptr || type == nullptr)
        return;
    std::uint32_t table[256];
    for (std::uint32_t n = 0; n < 256; ++n)
    {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    const std::uint32_t length = data != nullptr ? static_cast<std::uint32_t> (data->size()) : 0u;
    auto put32 = [out] (std::uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            out->push_back (static_cast<std::uint8_t> ((v >> s) & 0xff));
    };
    put32 (length);
    std::uint32_t crc = 0xffffffffu;
    auto feed = [&] (std::uint8_t b) {
        out->push_back (b);
        crc = table[(crc ^ b) & 0xff] ^ (crc >> 8);
    };
    for (int i = 0; i < 4; ++i)
        feed (static_cast<std::uint8_t> (type[i]));
    if (data != nullptr)
        for (auto b : *data)
            feed (b);
    put32 (crc ^ 0xffffffffu);
}
} // namespace VFoundation
