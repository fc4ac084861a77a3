#include "synth_engine/CPatchManager.h"

#include "foundation/VLog.h"
#include "foundation/VStringMap.h"
#include "foundation/VXMLFile.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace SynthEngine
{
V_IMPLEMENT_CLASS_RECORD (CPatchData, VFoundation::VObject, "CPatchData")
CPatchData* CPatchData::New() { return nullptr; } // never made by class name
void CPatchData::InitializeClass() {}
void CPatchData::UninitializeClass() {}

CPatchData::CPatchData (const CPatchData& o)
    : VObject (TheClass()), modificationDate (o.modificationDate), path (o.path), type (o.type), product (o.product),
      name (o.name), spareText (o.spareText), bank (o.bank), category (o.category), source (o.source)
{
}

bool CPatchData::SamePatch (const CPatchData& o) const { return name == o.name && source == o.source && bank == o.bank; }

CPatchData* CPatchVector::FindPatchMatchingName (const char* name) const
{
    for (const auto& p : *this)
        if (p.get() != nullptr && name != nullptr && p->name == name)
            return p.get();
    return nullptr;
}

bool CPatchVector::ContainsPatch (const CPatchData& p) const
{
    return std::any_of (begin(), end(), [&] (const auto& e) { return e.get() != nullptr && e->SamePatch (p); });
}

namespace
{
bool equalsNoCase (const std::string& a, const std::string& b)
{
    return a.size() == b.size()
           && std::equal (a.begin(), a.end(), b.begin(), [] (char x, char y) { return std::tolower ((unsigned char) x) == std::tolower ((unsigned char) y); });
}

std::string lastComponent (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    return slash == std::string::npos ? path : path.substr (slash + 1);
}

std::string withoutExtension (const std::string& name)
{
    const auto dot = name.find_last_of ('.');
    return dot == std::string::npos ? name : name.substr (0, dot);
}

bool listable (const std::string& name) { return name != "." && name != ".." && name.rfind ("._", 0) != 0; }

/** Folders first, then by name; full paths. */
std::vector<std::string> listFolder (const std::string& folder)
{
    std::vector<std::pair<bool, std::string>> entries;
    std::error_code ec;
    for (fs::directory_iterator it (folder, ec), end; ! ec && it != end; it.increment (ec))
        if (listable (it->path().filename().string()))
            entries.push_back ({ ! it->is_directory (ec), it->path().string() });
    std::sort (entries.begin(), entries.end());
    std::vector<std::string> result;
    for (auto& e : entries)
        result.push_back (e.second);
    return result;
}

void listRecursive (const std::string& folder, std::vector<std::string>& out, int depth = 0)
{
    if (depth > 32)
        return;
    for (const auto& entry : listFolder (folder))
    {
        out.push_back (entry);
        std::error_code ec;
        if (fs::is_directory (entry, ec) && ! fs::is_symlink (entry, ec))
            listRecursive (entry, out, depth + 1);
    }
}

bool isDirectory (const std::string& path)
{
    std::error_code ec;
    return fs::is_directory (path, ec);
}

std::string escapeField (const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        if (c == '@')
            out += "%40";
        else if (c == '%')
            out += "%25";
        else if (c == '/')
            out += "%2F";
        else
            out += c;
    }
    return out;
}

std::string unescapeField (const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '%' && i + 2 < text.size())
        {
            const std::string code = text.substr (i + 1, 2);
            if (code == "40" || code == "25" || code == "2F")
            {
                out += code == "40" ? '@' : (code == "25" ? '%' : '/');
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}
} // namespace

CPatchData* CPatchLoaderSynth2::PreloadPatch (const char* pathText, const char* source)
{
    if (pathText == nullptr)
        return nullptr;
    const std::string path = pathText;
    const auto slash = path.find_last_of ('/');
    const auto dot = path.find_last_of ('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 >= path.size())
        return nullptr;
    if (! equalsNoCase (path.substr (dot + 1), extension))
        return nullptr;
    struct stat st {};
    if (::stat (path.c_str(), &st) != 0 || ! S_ISREG (st.st_mode) || slash == std::string::npos)
        return nullptr;
    auto* p = new CPatchData();
    p->path = path;
    p->modificationDate = static_cast<std::int64_t> (st.st_mtime);
    const std::string folder = path.substr (0, slash);
    p->name = withoutExtension (path.substr (slash + 1));
    p->type = "Synth";
    p->product = extension;
    p->source = source != nullptr ? source : "";
    const std::string bank = lastComponent (folder);
    const bool ownFolder = equalsNoCase (p->source, "Factory") || equalsNoCase (p->source, "User");
    if (! (ownFolder && equalsNoCase (bank, "Presets")))
        p->bank = bank;
    const auto space = p->name.find (' ');
    if (space != std::string::npos && categoryMap != nullptr)
    {
        std::string key = p->name.substr (0, space);
        std::transform (key.begin(), key.end(), key.begin(), [] (unsigned char c) { return static_cast<char> (std::toupper (c)); });
        VFoundation::VString value;
        if (categoryMap->GetValueForKey (VFoundation::VString (key.c_str()), value))
            p->category = value.CString();
    }
    return p;
}

void CPatchManager::AddCustomPath (const char* path)
{
    if (path == nullptr)
        return;
    if (std::find (customPaths.begin(), customPaths.end(), path) == customPaths.end())
        customPaths.push_back (path);
}

void CPatchManager::RescanPatches()
{
    folders.clear();
    patches.clear();
    const std::string factoryPresets = factoryRoot + "/Presets", userPresets = userRoot + "/Presets";
    folders.push_back (factoryPresets);
    folders.push_back (userPresets);
    for (const auto& c : customPaths)
        folders.push_back (c);
    const auto has = [this] (const std::string& f) { return std::find (folders.begin(), folders.end(), f) != folders.end(); };
    for (const auto& entry : listFolder (userRoot + "/Collections"))
        if (isDirectory (entry) && ! has (entry))
            folders.push_back (entry);
    for (const auto& entry : listFolder (factoryRoot + "/Collections"))
    {
        if (! isDirectory (entry) || has (entry))
            continue;
        if (equalsNoCase (lastComponent (entry), "Ostrel"))
        {
            VFoundation::VLog::TraceDebug ("Ignoring preset folder @: %s\n", entry.c_str());
            continue;
        }
        VFoundation::VLog::TraceDebug ("Adding preset folder @: %s\n", entry.c_str());
        folders.push_back (entry);
    }
    for (const auto& folder : folders)
    {
        const std::string label = folder == factoryPresets ? "Factory"
                                  : folder == userPresets  ? "User"
                                                           : withoutExtension (lastComponent (folder));
        std::vector<std::string> files;
        listRecursive (folder, files);
        for (const auto& f : files)
        {
            if (isDirectory (f) || loader == nullptr)
                continue;
            if (CPatchData* p = loader->PreloadPatch (f.c_str(), label.c_str()))
            {
                patches.emplace_back (p);
                p->Release(); // the list holds it now
            }
        }
    }
    RescanFavourites();
}

std::string CPatchManager::MarkerName (const CPatchData& p)
{
    return "Fav__" + escapeField (p.source) + "@@" + escapeField (p.bank) + "@@" + escapeField (p.name);
}

bool CPatchManager::ParseMarkerName (const std::string& fileName, CPatchData& out)
{
    const auto underscore = fileName.find ('_');
    if (underscore == std::string::npos || underscore + 2 > fileName.size())
        return false;
    const std::string rest = fileName.substr (underscore + 2);
    std::vector<std::string> fields (1);
    for (char c : rest)
    {
        if (c == '@')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    if (fields.size() != 5)
        return false;
    out.source = unescapeField (fields[0]);
    out.bank = unescapeField (fields[2]);
    out.name = unescapeField (fields[4]);
    return true;
}

void CPatchManager::readMarkers (const std::string& folder, CPatchVector& into)
{
    std::error_code ec;
    for (fs::directory_iterator it (folder, ec), end; ! ec && it != end; it.increment (ec))
    {
        auto* p = new CPatchData();
        if (ParseMarkerName (it->path().filename().string(), *p))
            into.emplace_back (p);
        p->Release();
    }
}

void CPatchManager::RescanFavourites()
{
    hidden.clear();
    favourites.clear();
    readMarkers (userRoot + "/Favourites", favourites);
    readMarkers (userRoot + "/Hidden", hidden);
}

void CPatchManager::setMark (CPatchData& p, bool on, const char* folderName)
{
    const std::string folder = userRoot + "/" + folderName;
    std::error_code ec;
    fs::create_directories (folder, ec);
    fs::permissions (folder, fs::perms::owner_all, fs::perm_options::replace, ec); // private to the user
    const std::string marker = folder + "/" + MarkerName (p);
    if (on)
    {
        VFoundation::VXMLFile file;
        if (file.OpenFileForWrite (marker.c_str(), "root", nullptr))
        {
            VFoundation::VString text (MarkerName (p).c_str());
            file.WriteObject ("name", text);
            file.CloseFile();
        }
    }
    else
        fs::remove (marker, ec);
}

void CPatchManager::SetPatchFavourite (CPatchData& p, bool on)
{
    setMark (p, on, "Favourites");
    if (on)
    {
        auto* copy = new CPatchData (p);
        favourites.emplace_back (copy);
        copy->Release();
    }
    else
        RescanFavourites();
}

void CPatchManager::SetPatchHidden (CPatchData& p, bool on) { setMark (p, on, "Hidden"); }
} // namespace SynthEngine
