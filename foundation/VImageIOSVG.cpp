#include "foundation/VImageIOSVG.h"

#include "foundation/VApp.h"
#include "foundation/VFile.h"
#include "foundation/VLog.h"
#include "foundation/VStringMap.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace VFoundation
{
V_IMPLEMENT_CLASS (VImageIOSVG, VObject)

VImageIOSVG::VImageIOSVG (VClass* cls) : VObject (cls != nullptr ? cls : TheClass()) {}

bool VImageIOSVG::SupportsFilesWithExtension (const VString& ext) const
{
    return SString::stricmp (ext.CString(), "svg") == 0;
}

bool VImageIOSVG::SaveImageToFile (const VImage&, const VString&) const { return false; }

void VImageIOSVG::Hash128 (const char* text, char* out) const
{
    std::uint32_t h1 = 0, m = 63689, h2 = 0, h3 = 101, h4 = 12345;
    for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p)
    {
        const auto c = static_cast<std::uint32_t> (static_cast<std::int32_t> (static_cast<signed char> (*p)));
        h1 = h1 * m + c;
        m = m * 378551u;
        h2 = h2 ^ ((h2 << 5) + (h2 >> 2) + c);
        h3 = (h3 * 16777619u) ^ c;
        h4 = h4 * 65599u + c;
    }
    std::snprintf (out, 33, "%08x%08x%08x%08x", h1, h2, h3, h4);
}

namespace
{
std::vector<std::string> split (const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    VStringTokenizer tokens (text.c_str(), separator);
    SString piece;
    while (tokens.GetNextToken (piece))
        pieces.emplace_back (piece.CString());
    return pieces;
}

std::string fmt (const char* format, double a)
{
    char buffer[128];
    std::snprintf (buffer, sizeof (buffer), format, a);
    return buffer;
}

const char* const kKnownKeys[] = { "frames", "frameselect", "rotate", "translate", "pieslice", "pieslice_bi",
                                   "symbol", "render", "scale", "clip", "clipmode" };

struct Query
{
    std::map<std::string, std::vector<std::string>> known;
    std::vector<std::string> modifiers;
};

Query parseQuery (const std::string& path)
{
    Query q;
    const auto mark = path.find ('?');
    if (mark == std::string::npos)
        return q;
    for (const auto& param : split (path.substr (mark + 1), '&'))
    {
        const auto eq = param.find ('=');
        if (eq == std::string::npos || eq == 0)
            throw "Bad file arguments";
        const std::string key = param.substr (0, eq);
        bool isKnown = false;
        for (const char* k : kKnownKeys)
            isKnown = isKnown || key == k;
        if (isKnown)
            q.known[key].push_back (param.substr (eq + 1));
        else
            q.modifiers.push_back (param);
    }
    return q;
}

bool oidNameIsSafe (const std::string& name)
{
    return ! name.empty() && name.size() <= VImageIOSVG::kMaxOidLength && name.find ('/') == std::string::npos
           && name.find ('\\') == std::string::npos && name.find ("..") == std::string::npos;
}

void selectAll (VXMLDocument& doc, const char* selector, VXMLNodeList& out)
{
    doc.m_root.GetFlatElementList (out, selector, true, true);
}
} // namespace

SString VImageIOSVG::CacheFolder()
{
    VString* support = VApplicationFolders::GetUserApplicationSupportFolder();
    SString folder (support->CString());
    support->Release();
    folder.AppendPathComponent (VApp::GetManufacturerName());
    const VString* top = VResource::TopNamespace();
    folder.AppendPathComponent (top != nullptr ? top->CString() : VApp::GetModuleName());
    folder.AppendPathComponent ("ImageCache");
    VFileManager::CreateFullDirectoryAtPathWithAttributes (VString (folder), VFileManager::kFolderMode);
    return folder;
}

SString VImageIOSVG::PngNameFor (const char* pathText, int frames, int frame)
{
    const std::string path (pathText);
    const auto mark = path.find ('?');
    if (mark != std::string::npos && path.compare (mark, 5, "?oid=") == 0)
    {
        const auto start = mark + 5;
        const auto end = path.find ('&', start);
        const std::string oid = path.substr (start, end == std::string::npos ? std::string::npos : end - start);
        if (! oidNameIsSafe (oid))
        {
            VLog::Trace ("VImageIOSVG - refused image name '%s'\n", oid.c_str());
            return {};
        }
        return SString ((oid + ".png").c_str());
    }
    SString lower (path.c_str());
    lower.LowerCase();
    SString base (lower);
    const int q = base.GetIndexOfChar ('?', 0, true);
    if (q > 0)
        base.Truncate (static_cast<unsigned> (q));
    base = base.GetLastPathComponent();
    base.DeletePathExtension();
    char hash[33];
    VImageIOSVG().Hash128 (lower.CString(), hash);
    SString name;
    name.Format ("%s_%s_%f", base.CString(), hash, static_cast<double> (VApp::GetUIScalingFactor()));
    if (frames > 1)
        name.Append (SString::WithFormat ("_%d", frame));
    name.Append (".png");
    return name;
}

VImage* VImageIOSVG::LoadImageFromFile (const char* pathText) const
{
    if (pathText == nullptr)
        return nullptr;
    const SString cacheFolder = CacheFolder();
    const std::string path (pathText);
    const auto mark = path.find ('?');
    const std::string filePart = path.substr (0, mark);
    if (! VFileManager::FileExistsAtPath (filePart.c_str()))
        return nullptr;

    const Query query = parseQuery (path);
    auto first = [&] (const char* key, int fallback) {
        auto it = query.known.find (key);
        return it != query.known.end() && ! it->second.empty() ? std::atoi (it->second.front().c_str()) : fallback;
    };
    const int frames = first ("frames", 1);
    const int select = first ("frameselect", -1);

    if (frames > 1 && select < 0)
    {
        auto* strip = new VImageFilmStrip (pathText);
        for (int i = 0; i < frames; ++i)
        {
            auto* frame = new VImage();
            frame->SetName ((path + SString::WithFormat ("&frameselect=%d", i).CString()).c_str());
            if (VImage::ms_deferEnabled)
                frame->SetDeferred (true);
            else
                frame->DeferredLoad();
            VImage::AddImageToCache (frame);
            if (strip->m_frames.Count() == 0)
            {
                const SSize size = frame->GetSize();
                strip->m_size = size;
            }
            strip->m_frames.AddObject (frame);
            frame->Release();
        }
        return strip;
    }

    const int begin = select >= 0 ? select : 0;
    const int end = select >= 0 ? select + 1 : frames;
    for (int i = begin; i < end; ++i)
    {
        const SString pngName = PngNameFor (pathText, frames, i);
        if (pngName.IsEmpty())
            return nullptr;
        SString pngPath (cacheFolder);
        pngPath.AppendPathComponent (pngName);
        if (! VFileManager::FileExistsAtPath (pngPath.CString()))
        {
            pngPath = VImage::DefaultImageResourcePath();
            pngPath.AppendPathComponent (pngName);
        }
        if (VFileManager::FileExistsAtPath (pngPath.CString()))
        {
            VImage* image = VImage::ImageFromFile (pngPath.CString(), false);
            if (image != nullptr)
                image->SetName (pathText);
            return image;
        }

        const float position = frames <= 1 ? 1.0f : static_cast<float> (i) / static_cast<float> (frames - 1);
        VXMLDocument doc;
        if (! doc.ReadFromFile (VString (filePart.c_str())))
            return nullptr;
        doc.m_root.MakeChildElementFromCSSAttribute ("style", true);
        for (const auto& m : query.modifiers)
            ApplyXmlModifier (doc, VString (m.c_str()), position);
        auto each = [&] (const char* key, void (VImageIOSVG::*fn) (VXMLDocument&, VString, float) const) {
            auto it = query.known.find (key);
            if (it != query.known.end())
                for (const auto& v : it->second)
                    (this->*fn) (doc, VString (v.c_str()), position);
        };
        each ("rotate", &VImageIOSVG::ApplyRotateTransform);
        each ("pieslice", &VImageIOSVG::ApplyPiesliceTransform);
        each ("pieslice_bi", &VImageIOSVG::ApplyPiesliceBiTransform);
        each ("translate", &VImageIOSVG::ApplyTranslateTransform);
        each ("symbol", &VImageIOSVG::ApplySymbolTransform);
        doc.m_root.MakeCSSAttributeFromChildElement ("style", true);
        // No renderer in this system: without a pre-rendered PNG there is no image.
        return nullptr;
    }
    return nullptr;
}

//==============================================================================
namespace
{
std::string interpolate (const std::string& value, float p)
{
    if (value.empty() || value[0] != '(')
        return value;
    const auto comma = value.find (',');
    const auto close = value.find (')');
    if (comma == std::string::npos || close == std::string::npos || close < comma)
        return value;
    const std::string a = value.substr (1, comma - 1);
    const std::string b = value.substr (comma + 1, close - comma - 1);
    if (! a.empty() && a[0] == '#')
    {
        if (a.size() < 7 || b.size() < 7 || b[0] != '#')
            return value;
        std::string out = "#";
        for (int ch = 0; ch < 3; ++ch)
        {
            const int va = static_cast<int> (std::strtol (a.substr (1 + ch * 2, 2).c_str(), nullptr, 16));
            const int vb = static_cast<int> (std::strtol (b.substr (1 + ch * 2, 2).c_str(), nullptr, 16));
            int v = va + static_cast<int> (static_cast<float> (vb - va) * p);
            v = v < 0 ? 0 : (v > 255 ? 255 : v);
            char hex[3];
            std::snprintf (hex, sizeof (hex), "%02x", v);
            out += hex;
        }
        return out;
    }
    if (a.find ('.') != std::string::npos)
    {
        const double da = std::atof (a.c_str()), db = std::atof (b.c_str());
        const float v = static_cast<float> (da + (db - da) * static_cast<double> (p));
        return fmt ("%5.5f", static_cast<double> (v));
    }
    const int ia = std::atoi (a.c_str()), ib = std::atoi (b.c_str());
    return std::to_string (ia + static_cast<int> (static_cast<float> (ib - ia) * p));
}

/** Direct children of every element of `from` that match `selector`. */
VXMLNodeList selectChildren (const VXMLNodeList& from, const char* selector)
{
    VXMLNodeList result;
    for (const auto& node : from)
        if (VXMLElement* e = node.Element())
            e->GetFlatElementList (result, selector, false, false);
    return result;
}
} // namespace

void VImageIOSVG::ApplyXmlModifier (VXMLDocument& doc, const VString& modifierText, float position) const
{
    const std::string modifier (modifierText.CString());
    std::vector<std::string> segments;
    {
        size_t start = 0;
        for (;;)
        {
            const auto slash = modifier.find ('/', start);
            segments.push_back (modifier.substr (start, slash == std::string::npos ? std::string::npos : slash - start));
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
    }
    const std::string last = segments.back();
    const auto dot = last.find ('.');
    if (dot == std::string::npos)
    {
        VLog::Trace ("Bad XML path request");
        return;
    }
    const auto eq = last.find ('=', dot);
    if (eq == std::string::npos)
        throw "Bad XML path request";
    if (segments.size() >= 2 && segments[segments.size() - 2].empty())
        throw "Bad XML path request";

    const std::string selector = last.substr (0, dot);
    const std::string attribute = last.substr (dot + 1, eq - dot - 1);
    const std::string value = interpolate (last.substr (eq + 1), position);

    VXMLNodeList selection;
    bool started = false;
    bool directOnly = false;
    for (size_t i = 0; i + 1 < segments.size(); ++i)
    {
        if (segments[i].empty())
        {
            if (i == 0)
                directOnly = true;
            continue;
        }
        if (! started)
        {
            doc.m_root.GetFlatElementList (selection, segments[i].c_str(), true, ! directOnly);
            started = true;
        }
        else
            selection = selectChildren (selection, segments[i].c_str());
    }
    VXMLNodeList targets;
    if (! started)
        doc.m_root.GetFlatElementList (targets, selector.c_str(), true, ! directOnly);
    else
        targets = selectChildren (selection, selector.c_str());

    const bool isText = attribute.size() == 5 && attribute.compare (0, 4, "TEXT") == 0 && attribute[4] >= '0'
                        && attribute[4] <= '9';
    for (const auto& node : targets)
    {
        VXMLElement* e = node.Element();
        if (e == nullptr)
            continue;
        if (isText)
        {
            VXMLNodeRef text;
            if (! e->GetNthTextNode (attribute[4] - '0', text))
                break;
            text.Text()->m_text = value.c_str();
        }
        else
            e->SetAttribute (attribute.c_str(), value.c_str());
    }
}

void VImageIOSVG::ApplyRotateTransform (VXMLDocument& doc, VString value, float position) const
{
    const auto f = split (value.CString(), ',');
    if (f.size() < 3)
        return;
    const double from = std::atof (f[1].c_str()), to = std::atof (f[2].c_str());
    const auto angle = static_cast<float> (from + (to - from) * static_cast<double> (position));
    std::string transform;
    if (f.size() >= 5)
        transform = fmt ("rotate(%5.5f", static_cast<double> (angle)) + "," + f[3] + "," + f[4] + ")";
    else
        transform = fmt ("rotate(%5.5f)", static_cast<double> (angle));
    VXMLNodeList targets;
    selectAll (doc, f[0].c_str(), targets);
    for (auto& n : targets)
        if (auto* e = n.Element())
            e->SetAttribute ("transform", transform.c_str());
}

void VImageIOSVG::ApplyTranslateTransform (VXMLDocument& doc, VString value, float position) const
{
    const auto f = split (value.CString(), ',');
    if (f.size() < 5)
        return;
    const float x0 = static_cast<float> (std::atof (f[1].c_str())), y0 = static_cast<float> (std::atof (f[2].c_str()));
    const float x1 = static_cast<float> (std::atof (f[3].c_str())), y1 = static_cast<float> (std::atof (f[4].c_str()));
    const float x = x0 + (x1 - x0) * position, y = y0 + (y1 - y0) * position;
    char text[128];
    std::snprintf (text, sizeof (text), "translate(%5.5f, %5.5f)", static_cast<double> (x), static_cast<double> (y));
    VXMLNodeList targets;
    selectAll (doc, f[0].c_str(), targets);
    for (auto& n : targets)
        if (auto* e = n.Element())
            e->SetAttribute ("transform", text);
}

void VImageIOSVG::ApplySymbolTransform (VXMLDocument& doc, VString value, float) const
{
    const std::string v (value.CString());
    const auto comma = v.find (',');
    const std::string id = v.substr (0, comma);
    const float opacity = comma == std::string::npos ? 1.0f : static_cast<float> (std::atof (v.c_str() + comma + 1));
    const std::string modifier = "g[id:" + id + "]/style.opacity=" + fmt ("%f", static_cast<double> (opacity));
    ApplyXmlModifier (doc, VString (modifier.c_str()), 1.0f);
}

void VImageIOSVG::ApplyPiesliceTransform (VXMLDocument& doc, VString value, float position) const
{
    const auto f = split (value.CString(), ',');
    if (f.size() < 8)
        return;
    auto num = [&] (size_t i) { return static_cast<float> (std::atof (f[i].c_str())); };
    const float r = num (1), cx = num (2), cy = num (3);
    const float a = num (4) + (num (5) - num (4)) * position;
    const float b = num (6) + (num (7) - num (6)) * position;
    const float ta = (a - 90.0f) * 6.2831855f / 360.0f, tb = (b - 90.0f) * 6.2831855f / 360.0f;
    const float px = cx + r * std::cos (ta), py = cy + r * std::sin (ta);
    const float qx = cx + r * std::cos (tb), qy = cy + r * std::sin (tb);
    const int large = tb - ta >= 3.1415927f ? 1 : 0;
    const int sweep = tb > ta ? 1 : 0;
    char d[512];
    std::snprintf (d, sizeof (d), "M %f,%f A %f,%f 0 %d %d %f,%f L %f,%f z", static_cast<double> (px),
                   static_cast<double> (py), static_cast<double> (r), static_cast<double> (r), large, sweep,
                   static_cast<double> (qx), static_cast<double> (qy), static_cast<double> (cx),
                   static_cast<double> (cy));
    VXMLNodeList targets;
    selectAll (doc, f[0].c_str(), targets);
    for (auto& n : targets)
        if (auto* e = n.Element())
            e->SetAttribute ("d", d);
}

void VImageIOSVG::ApplyPiesliceBiTransform (VXMLDocument& doc, VString value, float position) const
{
    const auto f = split (value.CString(), ',');
    if (f.size() < 5)
        return;
    auto num = [&] (size_t i) { return static_cast<float> (std::atof (f[i].c_str())); };
    const float r = num (1);
    const float a = num (2) + (num (3) - num (2)) * position;
    const float anchor = num (4);
    const float hi = a > anchor ? a : anchor, lo = a > anchor ? anchor : a;
    const float thi = hi * 6.2831855f / 360.0f, tlo = lo * 6.2831855f / 360.0f;
    const int large = thi - tlo >= 3.1415927f ? 1 : 0;
    const int sweep = thi > tlo ? 1 : 0;
    const float lx = r * std::cos (tlo), ly = r * std::sin (tlo), hx = r * std::cos (thi), hy = r * std::sin (thi);
    char d[512];
    std::snprintf (d, sizeof (d), "m %f,%f a %f,%f 0 %d %d %f,%f l %f,%f z", static_cast<double> (lx),
                   static_cast<double> (ly), static_cast<double> (r), static_cast<double> (r), large, sweep,
                   static_cast<double> (hx - lx), static_cast<double> (hy - ly), static_cast<double> (-hx),
                   static_cast<double> (-hy));
    VXMLNodeList targets;
    selectAll (doc, f[0].c_str(), targets);
    for (auto& n : targets)
        if (auto* e = n.Element())
            e->SetAttribute ("d", d);
}
} // namespace VFoundation
