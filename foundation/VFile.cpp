#include "foundation/VFile.h"

#include "foundation/VAIFile.h"
#include "foundation/VData.h"
#include "foundation/VException.h"
#include "foundation/VLog.h"
#include "foundation/VPath.h"
#include "foundation/VStringMap.h"
#include "foundation/VXMLFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VFoundation
{
//==============================================================================
V_IMPLEMENT_CLASS (VFile, VObject)

VFile::VFile (VClass* cls) : VObject (cls != nullptr ? cls : TheClass()) {}
VFile::~VFile() { CloseStream(); }

void VFile::CloseStream()
{
    if (m_file != nullptr)
        std::fclose (m_file);
    m_file = nullptr;
}

bool VFile::OpenForReading (const SString& path)
{
    if (m_file != nullptr)
        return false;
    m_file = vfc_fopen (path.CString(), "rb");
    return m_file != nullptr;
}

std::int64_t VFile::GetLength() const
{
    if (m_file == nullptr)
        return 0;
    const auto pos = ::ftello (m_file);
    ::fseeko (m_file, 0, SEEK_END);
    const auto end = ::ftello (m_file);
    ::fseeko (m_file, pos, SEEK_SET);
    return end;
}

std::int64_t VFile::GetLengthRemaining() const
{
    if (m_file == nullptr)
        return 0;
    return GetLength() - ::ftello (m_file);
}

bool VFile::FileSeek (int offset, int origin)
{
    if (m_file == nullptr)
        return true;
    switch (origin)
    {
        case 0: ::fseeko (m_file, offset, SEEK_CUR); break;
        case 1: ::fseeko (m_file, offset, SEEK_SET); break;
        case 2: ::fseeko (m_file, offset, SEEK_END); break;
        default: break;
    }
    return true;
}

bool VFile::ReadLine (SString& line)
{
    if (m_file == nullptr)
        return false;
    char buffer[512];
    if (std::fgets (buffer, sizeof (buffer), m_file) == nullptr)
        return false;
    line = buffer;
    return true;
}

std::FILE* VFile::vfc_fopen (const char* path, const char* mode)
{
    if (path == nullptr || mode == nullptr)
        return nullptr;
    return std::fopen (path, mode);
}

//==============================================================================
V_IMPLEMENT_CLASS (VFileInfo, VObject)

VFileInfo::VFileInfo (VClass* cls) : VObject (cls != nullptr ? cls : TheClass()) {}

VFileInfo::VFileInfo (const char* path, VClass* cls) : VObject (cls != nullptr ? cls : TheClass())
{
    struct stat st {};
    if (path == nullptr || ::stat (path, &st) != 0)
        return;
    filename = path;
    lengthInBytes = st.st_size;
    modificationDate = st.st_mtime;
    isReadable = true;
    isWritable = false;
}

void VFileInfo::Serialize (VAIFile& file)
{
    VString name (filename);
    if (file.IsStoring())
    {
        file << name << isDirectory;
        return;
    }
    file >> name >> isDirectory;
    if (! name.IsEmpty())
        filename = name;
}

void VFileInfo::SerializeAsXML (VXMLFile& file)
{
    VObject::SerializeAsXML (file);
    file.SerializeAttribute ("isDirectory", isDirectory);
    file.SerializeAttribute ("isWritable", isWritable);
    file.SerializeAttribute ("isReadable", isReadable);
    file.SerializeAttribute ("isHidden", isHidden);
    VString name (file.IsLoading() ? "" : filename.CString());
    if (file.IsLoading())
        filename = "";
    file.SerializeAttribute ("filename", name, VString::EmptyString());
    filename = name;
    long long length = lengthInBytes, date = modificationDate;
    file.SerializeAttribute ("lengthInBytes", length);
    file.SerializeAttribute ("modificationDate", date);
    lengthInBytes = length;
    modificationDate = date;
}

bool VFileInfo::IsEqual (const VObject& other) const
{
    if (! other.IsKindOfClass (TheClass()))
        return false;
    if (&other == this)
        return true;
    const auto& o = static_cast<const VFileInfo&> (other);
    return isDirectory == o.isDirectory && isWritable == o.isWritable && isReadable == o.isReadable
           && isHidden == o.isHidden && filename == o.filename && lengthInBytes == o.lengthInBytes
           && modificationDate == o.modificationDate;
}

//==============================================================================
VFileManager* VFileManager::ms_defaultManager = nullptr;

V_IMPLEMENT_CLASS_RECORD (VFileManager, VObject, "VFileManager")
VFileManager* VFileManager::New() { return new VFileManager(); }
void VFileManager::InitializeClass() {}
void VFileManager::UninitializeClass() { DeleteDefaultManager(); }

VFileManager::VFileManager (VClass* cls) : VObject (cls != nullptr ? cls : TheClass()) {}

void VFileManager::DeleteDefaultManager()
{
    if (ms_defaultManager != nullptr)
        ms_defaultManager->Release();
    ms_defaultManager = nullptr;
}

VObjectRef<VData> VFileManager::ContentsAtPath (const char* path)
{
    SString p (path);
    if (p.IsEmpty())
        return {};
    struct stat st {};
    if (::stat (p.CString(), &st) != 0)
        return {};
    VFile file;
    if (! file.OpenForReading (p))
        return {};
    const auto length = file.GetLength();
    VData* data = nullptr;
    try
    {
        data = new VData (static_cast<unsigned long> (length > 0 ? length : 0));
    }
    catch (...)
    {
        throw VException (1, nullptr, nullptr, -1);
    }
    if (length > 0)
    {
        const auto got = std::fread (data->Bytes(), 1, static_cast<size_t> (length), file.Stream());
        if (got != static_cast<size_t> (length))
            VLog::Trace ("VFileManager::ContentsAtPath - short read of '%s'\n", p.CString());
    }
    file.CloseStream();
    VObjectRef<VData> ref;
    ref.adopt (data);
    return ref;
}

bool VFileManager::FileExistsAtPath (const char* path, bool* isDirectory)
{
    if (path == nullptr || *path == '\0')
        return false;
    if (isDirectory != nullptr)
        *isDirectory = false;
    struct stat st {};
    if (::stat (path, &st) != 0)
        return false;
    if (isDirectory != nullptr)
        *isDirectory = S_ISDIR (st.st_mode);
    return true;
}

bool VFileManager::DirectoryExistsAtPath (const char* path)
{
    bool isDir = false;
    return path != nullptr && FileExistsAtPath (path, &isDir) && isDir;
}

std::int64_t VFileManager::LengthInBytesOfFileAtPath (const VString& path)
{
    static const char* fn = "VFileManager::LengthInBytesOfFileAtPath";
    if (path.IsEmpty())
    {
        VLog::TraceDebug ("%s: filePath is NULL.\n", fn);
        return -1;
    }
    const int fd = ::open (path.CString(), O_RDONLY);
    if (fd < 0)
    {
        VLog::TraceDebug ("%s: error opening file at path: %s\n", fn, path.CString());
        return -2;
    }
    struct stat st {};
    if (::fstat (fd, &st) != 0)
    {
        VLog::TraceDebug ("%s: error fstating in file at path: %s\n", fn, path.CString());
        ::close (fd);
        return -3;
    }
    ::close (fd);
    return st.st_size;
}

bool VFileManager::RemoveFileAtPath (const VString& path)
{
    if (path.IsEmpty() || ! FileExistsAtPath (path.CString()))
        return false;
    return ::unlink (path.CString()) == 0;
}

bool VFileManager::CreateFullDirectoryAtPathWithAttributes (const VString& path, unsigned short mode)
{
    VStringTokenizer tokens (path, '/');
    SString accumulated ("/");
    SString piece;
    while (tokens.GetNextToken (piece))
    {
        if (piece.IsEmpty())
            continue;
        accumulated.AppendPathComponent (piece);
        struct stat st {};
        if (::stat (accumulated.CString(), &st) == 0 && (st.st_mode & 0x4000) != 0)
            continue;
        if (::mkdir (accumulated.CString(), static_cast<mode_t> (mode)) != 0 && errno != EEXIST)
        {
            VLog::Trace ("Failed to create directory %s\n", accumulated.CString());
            return false;
        }
        if (! DirectoryExistsAtPath (accumulated.CString()))
        {
            VLog::Trace ("Failed to create directory %s\n", accumulated.CString());
            return false;
        }
    }
    return true;
}

namespace
{
int compareInfos (const VObject** a, const VObject** b)
{
    return VFileManager::dirFirstAlphaOrder (*static_cast<const VFileInfo*> (*a), *static_cast<const VFileInfo*> (*b));
}
} // namespace

int VFileManager::dirFirstAlphaOrder (const VFileInfo& a, const VFileInfo& b)
{
    if (a.isDirectory && ! b.isDirectory)
        return -1;
    if (b.isDirectory && ! a.isDirectory)
        return 1;
    return SString::stricmp (a.filename.CString(), b.filename.CString());
}

VObjectRef<VFileInfoArray> VFileManager::DirectoryContentsAtPath (const char* path, const char* extension,
                                                                  bool sorted, bool fullPaths, bool directoriesToo,
                                                                  bool measureLengths)
{
    VObjectRef<VFileInfoArray> result;
    result.adopt (new VFileInfoArray());
    DIR* dir = nullptr;
    if (path != nullptr && DirectoryExistsAtPath (path))
        dir = ::opendir (path);
    if (dir != nullptr)
    {
        while (auto* entry = ::readdir (dir))
        {
            const char* name = entry->d_name;
            bool isDir = entry->d_type == DT_DIR;
            if (entry->d_type == DT_UNKNOWN)
                isDir = DirectoryExistsAtPath (VPath::MakePathFrom (path, name).CString());
            if (extension != nullptr)
            {
                if (! VPath::CStringHasPathExtension (name, extension, true))
                    continue;
                if (isDir && ! directoriesToo)
                    continue;
            }
            if (std::strcmp (name, ".") == 0 || std::strcmp (name, "..") == 0 || std::strncmp (name, "._", 2) == 0)
                continue;
            auto* info = new VFileInfo();
            if (fullPaths)
            {
                info->filename = path;
                info->filename.AppendPathComponent (name);
            }
            else
                info->filename = name;
            if (measureLengths)
            {
                SString full (path);
                full.AppendPathComponent (name);
                info->lengthInBytes = LengthInBytesOfFileAtPath (VString (full));
            }
            info->isWritable = true;
            info->isReadable = true;
            info->isDirectory = isDir;
            result->AddObject (info);
            info->Release();
        }
        ::closedir (dir);
    }
    if (sorted)
        result->SortWithComparisonFn (&compareInfos);
    return result;
}

VObjectRef<VFileInfoArray> VFileManager::DirectoryContentsAtPathEx (const char* path, const char* prefix,
                                                                    const char* extension, bool sorted,
                                                                    bool fullPaths)
{
    auto listing = DirectoryContentsAtPath (path, extension, sorted, fullPaths, false, false);
    VObjectRef<VFileInfoArray> result;
    result.adopt (new VFileInfoArray());
    for (int i = 0; i < listing->Count(); ++i)
    {
        auto* info = listing->TypedObjectAtIndex (i);
        if (info != nullptr && info->filename.GetLastPathComponent().HasPrefix (prefix != nullptr ? prefix : "", false))
            result->AddObject (info);
    }
    return result;
}

VObjectRef<VFileInfoArray> VFileManager::DirectoryContentsAtPathRecursive (const char* path, const char* extension,
                                                                           bool sorted, bool, bool directoriesToo)
{
    auto all = DirectoryContentsAtPath (path, nullptr, sorted, true, false, false);
    auto result = DirectoryContentsAtPath (path, extension, sorted, true, directoriesToo, false);
    for (int i = 0; i < all->Count(); ++i)
    {
        auto* info = all->TypedObjectAtIndex (i);
        if (info == nullptr || ! info->isDirectory)
            continue;
        auto sub = DirectoryContentsAtPathRecursive (info->filename.CString(), extension, sorted, false, false);
        for (int j = 0; j < sub->Count(); ++j)
            result->AddObject (sub->ObjectAtIndex (j));
    }
    return result;
}

void VFileManager::MakePathUseHostSeparator (char* text)
{
    if (text == nullptr)
        return;
    for (; *text != '\0'; ++text)
        if (*text == '\\')
            *text = '/';
}

bool VFileManager::WriteWholeFileAtomically (const char* path, const void* bytes, size_t length)
{
    VData data (bytes, static_cast<unsigned long> (length));
    return data.WriteToFileAtPath (path);
}

//==============================================================================
VResource::NamespaceStack* VResource::m_veNamespaceStack = nullptr;

void VResource::PushNamespace (const VString& name)
{
    if (m_veNamespaceStack == nullptr)
        m_veNamespaceStack = new NamespaceStack();
    m_veNamespaceStack->names.emplace_back (name.CString());
}

void VResource::PopNamespace()
{
    if (m_veNamespaceStack == nullptr)
        return;
    if (! m_veNamespaceStack->names.empty())
        m_veNamespaceStack->names.pop_back();
    if (m_veNamespaceStack->names.empty())
    {
        delete m_veNamespaceStack;
        m_veNamespaceStack = nullptr;
    }
}

const VString* VResource::TopNamespace()
{
    if (m_veNamespaceStack == nullptr || m_veNamespaceStack->names.empty())
        return nullptr;
    return &m_veNamespaceStack->names.back();
}
} // namespace VFoundation
