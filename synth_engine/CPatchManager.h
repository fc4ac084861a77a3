#pragma once

#include "foundation/VObject.h"
#include "foundation/VString.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VFoundation
{
class VStringMap;
}

namespace SynthEngine
{
/** One patch (kit preset file) of the library. */
class CPatchData : public VFoundation::VObject
{
    V_DECLARE_CLASS (CPatchData)
public:
    CPatchData() : VObject (TheClass()) {}
    CPatchData (const CPatchData& o);
    /** Same patch: equal name, source and bank. */
    bool SamePatch (const CPatchData& o) const;

    std::int64_t modificationDate = 0;
    std::string path, type, product, name, spareText, bank, category, source;
};

class CPatchVector : public std::vector<VFoundation::VObjectRef<CPatchData>>
{
public:
    virtual ~CPatchVector() = default;
    virtual CPatchData* FindPatchMatchingName (const char* name) const;
    virtual bool ContainsPatch (const CPatchData& p) const;
};

struct CPatchFilter
{
};

class IPatchLoader
{
public:
    virtual ~IPatchLoader() = default;
    /** A new record for a patch file, or null when the file is not one. */
    virtual CPatchData* PreloadPatch (const char* path, const char* source) = 0;
    virtual std::string GetSavePathFromCollection (const VFoundation::VString& collection, const CPatchFilter&) = 0;
};

/** Decides which files are patches of an engine and fills their records. */
class CPatchLoaderSynth2 : public IPatchLoader
{
public:
    CPatchLoaderSynth2 (const char* engineName, const VFoundation::VStringMap* categories)
        : extension (engineName), categoryMap (categories) {}
    CPatchData* PreloadPatch (const char* path, const char* source) override;
    std::string GetSavePathFromCollection (const VFoundation::VString& collection, const CPatchFilter&) override
    {
        return collection.CString();
    }

private:
    std::string extension;
    const VFoundation::VStringMap* categoryMap = nullptr;
};

/** The engine's patch library: factory and user presets, collections and
    added folders, with favourite and hidden marks kept as marker files. */
class CPatchManager
{
public:
    virtual ~CPatchManager() = default;
    virtual bool IsPatchHidden (const CPatchData& p) const { return hidden.ContainsPatch (p); }
    virtual bool IsPatchFavourite (const CPatchData& p) const { return favourites.ContainsPatch (p); }
    virtual void SetPatchFavourite (CPatchData& p, bool on);
    virtual void SetPatchHidden (CPatchData& p, bool on);
    virtual void RescanFavourites();
    virtual void AddCustomPath (const char* path);
    void RescanPatches();

    /** The marker file name of a patch; the fields are escaped so that any
        name reads back and no name can leave the marker folder. */
    static std::string MarkerName (const CPatchData& p);
    /** A marker file name read back into source, bank and name; false when
        it does not split into the marker's five fields. */
    static bool ParseMarkerName (const std::string& fileName, CPatchData& out);

    std::vector<std::string> folders;
    std::vector<std::string> customPaths;
    CPatchVector patches;
    IPatchLoader* loader = nullptr;
    std::string factoryRoot, userRoot, engineName;
    bool scanned = false;
    CPatchVector hidden, favourites;

private:
    void readMarkers (const std::string& folder, CPatchVector& into);
    void setMark (CPatchData& p, bool on, const char* folderName);
};
} // namespace SynthEngine
