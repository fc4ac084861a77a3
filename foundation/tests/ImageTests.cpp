#include "FoundationTestSupport.h"

#include "foundation/VApp.h"
#include "foundation/VData.h"
#include "foundation/VFile.h"
#include "foundation/VImage.h"
#include "foundation/VImageIOSVG.h"

#include "tests/support/TestEnvironment.h"

#include <fstream>

using namespace VFoundation;

namespace
{
class Images : public kavi::test::FoundationTest
{
protected:
    void SetUp() override
    {
        FoundationTest::SetUp();
        VApp::InitGlobalStringTable();
        VApp::SetModuleAndManufacturer ("Rodev", "Morvantix");
        VApp::SetUIScalingFactor (1.0f);
    }
    void TearDown() override
    {
        VApp::SetUIScalingFactor (1.0f);
        VImage::ms_deferEnabled = false;
        FoundationTest::TearDown();
    }

    std::string at (const char* name) const { return folder.getChildFile (name).getFullPathName().toStdString(); }

    void writePng (const std::string& path, int w, int h)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        image.clear (image.getBounds(), juce::Colours::red);
        juce::File file (path);
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    void writeText (const std::string& path, const char* text)
    {
        std::ofstream out (path);
        out << text;
    }

    void setUpCache()
    {
        VImage::ms_imageCache = new VObjectArrayTmpl<VImage>();
        VImage::ms_imageNames = new VObjectArray();
    }

    juce::File folder = kavi::test::makeScratchFolder ("images");
};
} // namespace

TEST_F (Images, PathsThatNameNoReadableImage)
{
    kavi::test::ScopedCapturingLog log;
    EXPECT_EQ (VImage::ImageFromFile (nullptr, false), nullptr);
    EXPECT_EQ (VImage::ImageFromFile ("", false), nullptr);
    EXPECT_EQ (VImage::ImageFromFile ("icons/knob", false), nullptr);
    EXPECT_TRUE (log->lines.empty());
    EXPECT_EQ (VImage::ImageFromFile ("a.txt", false), nullptr);
    EXPECT_TRUE (log->contains ("Failed to load image a.txt"));
    EXPECT_EQ (VImage::ImageFromFile (at ("missing.PNG").c_str(), false), nullptr);
    EXPECT_TRUE (log->contains ("(no provider)"));
    writeText (at ("broken.png"), "not an image");
    EXPECT_EQ (VImage::ImageFromFile (at ("broken.png").c_str(), false), nullptr);
    EXPECT_TRUE (log->contains ("(no bitmap)"));
}

TEST_F (Images, LoadingScalingAndTheCache)
{
    writePng (at ("knob.png"), 100, 50);
    writePng (at ("strip.png"), 10, 1280);
    VImage* plain = VImage::ImageFromFile (at ("knob.png").c_str(), false);
    ASSERT_NE (plain, nullptr);
    EXPECT_EQ (plain->GetSize().width, 100);
    EXPECT_TRUE (plain->IsFromFile());
    EXPECT_STREQ (plain->GetName().CString(), at ("knob.png").c_str());
    plain->Release();

    VApp::SetUIScalingFactor (2.0f);
    VImage* big = VImage::ImageFromFile (at ("knob.png").c_str(), true);
    ASSERT_NE (big, nullptr);
    EXPECT_EQ (big->GetSize().width, 200);
    EXPECT_EQ (big->GetSize().height, 100);
    big->Release();
    VApp::SetUIScalingFactor (1.5f);
    VImage* strip = VImage::ImageFromFile (at ("strip.png").c_str(), true);
    ASSERT_NE (strip, nullptr);
    EXPECT_EQ (strip->GetSize().width, 15);
    EXPECT_EQ (strip->GetSize().height, 1920);
    strip->Release();
    VApp::SetUIScalingFactor (1.0f);

    VImage unnamed;
    EXPECT_FALSE (VImage::AddImageToCache (&unnamed));
    EXPECT_EQ (&unnamed.GetName(), &VString::EmptyString());
    setUpCache();
    VImage* a = VImage::ImageFromFile (at ("knob.png").c_str(), false);
    VImage* b = VImage::ImageFromFile (at ("knob.png").c_str(), false);
    VImage* c = VImage::ImageFromFile (at ("knob.png").c_str(), true);
    EXPECT_EQ (a, b);
    EXPECT_NE (a, c);
    EXPECT_EQ (a->RetainCount(), 3);  // two callers and the cache
    EXPECT_TRUE (VImage::AddImageToCache (c));
    EXPECT_EQ (VImage::ms_imageCache->Count(), 1);
    for (auto* i : { a, b, c })
        i->Release();
}

TEST_F (Images, DeferredImagesLoadOnFirstUse)
{
    writePng (at ("knob.png"), 4, 2);
    setUpCache();
    VImage::DefaultImageResourcePath() = folder.getFullPathName().toRawUTF8();
    VImage::ms_deferEnabled = true;
    VImage* image = VImage::ImageFromFile ("knob.png", false);
    ASSERT_NE (image, nullptr);
    EXPECT_TRUE (image->IsDeferred());
    EXPECT_EQ (image->GetSize().width, 4);
    EXPECT_FALSE (image->IsDeferred());
    EXPECT_TRUE (VImage::ms_deferEnabled);
    image->PurgeBitmapData();
    EXPECT_TRUE (image->IsDeferred());
    EXPECT_TRUE (image->GetImageRef().isValid());
    image->Release();

    // DeferredLoad offers the image to the cache, so these live on the heap.
    auto* named = new VImage();
    named->SetName ("/res/pack::knob.png");
    named->SetDeferred (true);
    EXPECT_EQ (named->GetSize().height, 2);
    EXPECT_STREQ (named->GetName().CString(), "/res/pack::knob.png");
    named->Release();
    auto* missing = new VImage();
    missing->SetName ("gone.png");
    missing->SetDeferred (true);
    missing->DeferredLoad();
    EXPECT_TRUE (missing->IsDeferred());
    missing->Release();
}

TEST_F (Images, PixelBufferConversionsAndPngChunks)
{
    VImageIODefault io;
    const unsigned char rgba[] = { 255, 255, 255, 255, 10, 20, 30, 0 };  // bottom row: white; top row: clear
    VData data (rgba, sizeof (rgba));
    VImage* image = io.CreateImageFromData (&data, 1, 2);
    ASSERT_TRUE (image->GetImageRef().isValid());
    {
        juce::Image::BitmapData pixels (const_cast<juce::Image&> (image->GetImageRef()), juce::Image::BitmapData::readOnly);
        const auto* bottom = pixels.getPixelPointer (0, 1);
        EXPECT_EQ (bottom[0], 254);
        EXPECT_EQ (bottom[3], 255);
        const auto* top = pixels.getPixelPointer (0, 0);
        EXPECT_EQ (top[0] + top[1] + top[2] + top[3], 0);
    }
    auto back = io.CreateDataFromImage (image);
    ASSERT_EQ (back->Length(), 8u);
    EXPECT_EQ (back->Bytes()[0], 0);  // top row first, cleared
    EXPECT_EQ (back->Bytes()[4], 254);
    EXPECT_EQ (back->Bytes()[7], 255);
    EXPECT_FALSE (io.SaveImageToFile (*image, VString (at ("out.png").c_str())));
    EXPECT_FALSE (VFileManager::FileExistsAtPath (at ("out.png").c_str()));
    image->Release();

    VImageIODefault::ByteVector out;
    io.AddChunkCRC (&out, "IEND", nullptr);
    EXPECT_EQ (out, (VImageIODefault::ByteVector { 0, 0, 0, 0, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82 }));
}

//==============================================================================
TEST_F (Images, SvgHashAndPngNames)
{
    char hash[33];
    VImageIOSVG svg;
    svg.Hash128 ("", hash);
    EXPECT_STREQ (hash, "00000000000000000000006500003039");
    svg.Hash128 ("abc", hash);
    EXPECT_STREQ (hash, "b1012aac0001affa88148a6bd34e42e9");
    EXPECT_STREQ (VImageIOSVG::PngNameFor ("/res/Knob.svg?rotate=needle,0,270", 1, 0).CString(),
                  "knob_cb79454761b397cf7b8f8234e32ca6e6_1.000000.png");
    VApp::SetUIScalingFactor (2.0f);
    EXPECT_NE (std::string (VImageIOSVG::PngNameFor ("x.svg", 1, 0).CString()).find ("_2.000000.png"), std::string::npos);
    VApp::SetUIScalingFactor (1.0f);
    EXPECT_STRNE (VImageIOSVG::PngNameFor ("x.svg?a=1", 1, 0).CString(), VImageIOSVG::PngNameFor ("x.svg?a=2", 1, 0).CString());
    EXPECT_STREQ (VImageIOSVG::PngNameFor ("x.svg?frames=3&frameselect=1", 3, 1).CString() + 0,
                  (std::string (VImageIOSVG::PngNameFor ("x.svg?frames=3&frameselect=1", 3, 1).CString())).c_str());
    EXPECT_NE (std::string (VImageIOSVG::PngNameFor ("x.svg?frames=3&frameselect=1", 3, 1).CString()).find ("_1.png"),
               std::string::npos);
    EXPECT_STREQ (VImageIOSVG::PngNameFor ("x.svg?oid=knob_on&frames=1", 1, 0).CString(), "knob_on.png");
    EXPECT_STREQ (VImageIOSVG::PngNameFor ("x.svg?oid=knob_on", 1, 0).CString(), "knob_on.png");
    for (const char* refused : { "x.svg?oid=../../etc/x", "x.svg?oid=a/b", "x.svg?oid=" })
        EXPECT_TRUE (VImageIOSVG::PngNameFor (refused, 1, 0).IsEmpty()) << refused;
    EXPECT_TRUE (VImageIOSVG::PngNameFor (("x.svg?oid=" + std::string (300, 'a')).c_str(), 1, 0).IsEmpty());
}

TEST_F (Images, SvgPathsResolveToPreRenderedPngs)
{
    const auto svgPath = at ("x.svg");
    writeText (svgPath, "<svg><g id='needle'/></svg>");
    const auto cache = VImageIOSVG::CacheFolder();
    EXPECT_TRUE (VFileManager::DirectoryExistsAtPath (cache.CString()));
    EXPECT_NE (std::string (cache.CString()).find ("Morvantix/Rodev/ImageCache"), std::string::npos);

    const std::string single = svgPath + "?oid=knob_on";
    writePng (std::string (cache.CString()) + "/knob_on.png", 3, 3);
    VImage* image = VImage::ImageFromFile (single.c_str(), true);
    ASSERT_NE (image, nullptr);
    EXPECT_STREQ (image->GetName().CString(), single.c_str());
    image->Release();

    const std::string animated = svgPath + "?frames=3";
    for (int i = 0; i < 3; ++i)
    {
        const auto frame = animated + "&frameselect=" + std::to_string (i);
        writePng (std::string (cache.CString()) + "/" + VImageIOSVG::PngNameFor (frame.c_str(), 3, i).CString(), 5 + i, 2);
    }
    VImage* strip = VImage::ImageFromFile (animated.c_str(), true);
    ASSERT_NE (strip, nullptr);
    ASSERT_TRUE (strip->IsKindOfClass (VImageFilmStrip::TheClass()));
    auto* film = static_cast<VImageFilmStrip*> (strip);
    ASSERT_EQ (film->m_frames.Count(), 3);
    EXPECT_EQ (film->GetSize().width, 5);
    EXPECT_EQ (film->m_frames.TypedObjectAtIndex (2)->GetSize().width, 7);
    EXPECT_STREQ (film->m_frames.TypedObjectAtIndex (1)->GetName().CString(), (animated + "&frameselect=1").c_str());
    strip->Release();

    EXPECT_EQ (VImage::ImageFromFile ((svgPath + "?rotate=needle,0,270").c_str(), true), nullptr);  // no PNG
    EXPECT_EQ (VImage::ImageFromFile ((svgPath + "?frames=0").c_str(), true), nullptr);
    EXPECT_EQ (VImage::ImageFromFile (at ("nothere.svg").c_str(), true), nullptr);

    kavi::test::ScopedCapturingLog log;
    for (const char* bad : { "?rotate", "?a=1&&b=2" })
        EXPECT_EQ (VImage::ImageFromFile ((svgPath + bad).c_str(), true), nullptr) << bad;  // caught, logged
    EXPECT_TRUE (log->contains ("Bad file arguments"));
    VImage* unrendered = VImage::ImageFromFile ((svgPath + "?frames=2&").c_str(), true);  // a trailing "&" is fine
    ASSERT_NE (unrendered, nullptr);
    EXPECT_EQ (unrendered->GetSize().width, 0);  // frames without PNGs carry no pixels
    unrendered->Release();
}

TEST_F (Images, SvgModifiersAndTransforms)
{
    const auto path = at ("doc.svg");
    writeText (path, "<svg><g id='lamp' style='opacity:1;fill:red'><circle fill='#000000'/></g>"
                     "<rect width='1' opacity='1'/><label>On<b/>x</label><path id='arc'/></svg>");
    VXMLDocument doc;
    ASSERT_TRUE (doc.ReadFromFile (VString (path.c_str())));
    VImageIOSVG svg;
    auto attr = [&doc] (const char* selector, const char* name) -> std::string {
        VXMLNodeList list;
        doc.m_root.GetFlatElementList (list, selector, true, true);
        if (list.empty())
            return "<none>";
        auto* a = list.front().Element()->FindAttribute (name);
        return a != nullptr ? a->m_value.CString() : "<none>";
    };

    svg.ApplyXmlModifier (doc, VString ("g[id:lamp]/circle.fill=(#000000,#ff8000)"), 0.5f);
    EXPECT_EQ (attr ("circle", "fill"), "#7f4000");
    svg.ApplyXmlModifier (doc, VString ("rect.width=(10,20)"), 0.25f);
    EXPECT_EQ (attr ("rect", "width"), "12");
    svg.ApplyXmlModifier (doc, VString ("rect.opacity=(0.5,1)"), 0.25f);
    EXPECT_EQ (attr ("rect", "opacity"), "0.62500");
    svg.ApplyXmlModifier (doc, VString ("rect.opacity=(0,0.5)"), 0.25f);
    EXPECT_EQ (attr ("rect", "opacity"), "0");
    svg.ApplyXmlModifier (doc, VString ("label.TEXT0=Off"), 1.0f);
    VXMLNodeList labels;
    doc.m_root.GetFlatElementList (labels, "label", true, true);
    VXMLNodeRef text;
    ASSERT_TRUE (labels.front().Element()->GetNthTextNode (0, text));
    EXPECT_STREQ (text.Text()->m_text.CString(), "Off");

    EXPECT_THROW (svg.ApplyXmlModifier (doc, VString ("rect.x"), 1.0f), const char*);
    EXPECT_THROW (svg.ApplyXmlModifier (doc, VString ("/g.x=1"), 1.0f), const char*);
    EXPECT_THROW (svg.ApplyXmlModifier (doc, VString ("a//g.x=1"), 1.0f), const char*);
    kavi::test::ScopedCapturingLog log;
    svg.ApplyXmlModifier (doc, VString ("rect=5"), 1.0f);
    EXPECT_TRUE (log->contains ("Bad XML path request"));

    svg.ApplyRotateTransform (doc, VString ("rect,0,270"), 1.0f);
    EXPECT_EQ (attr ("rect", "transform"), "rotate(270.00000)");
    svg.ApplyRotateTransform (doc, VString ("rect,0,90,5,6"), 0.5f);
    EXPECT_EQ (attr ("rect", "transform"), "rotate(45.00000,5,6)");
    svg.ApplyTranslateTransform (doc, VString ("rect,0,0,10,20"), 0.5f);
    EXPECT_EQ (attr ("rect", "transform"), "translate(5.00000, 10.00000)");
    svg.ApplyPiesliceTransform (doc, VString ("path[id:arc],10,50,50,0,0,0,90"), 1.0f);
    EXPECT_EQ (attr ("path", "d"), "M 50.000000,40.000000 A 10.000000,10.000000 0 0 1 60.000000,50.000000 L 50.000000,50.000000 z");
    svg.ApplyPiesliceTransform (doc, VString ("path,10"), 1.0f);  // too few fields: unchanged
    EXPECT_EQ (attr ("path", "d").substr (0, 2), "M ");

    doc.m_root.MakeChildElementFromCSSAttribute ("style", true);
    svg.ApplySymbolTransform (doc, VString ("lamp,0.5"), 1.0f);
    doc.m_root.MakeCSSAttributeFromChildElement ("style", true);
    EXPECT_EQ (attr ("g", "style"), "opacity:0.500000;fill:red");
}
