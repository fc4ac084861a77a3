#pragma once

#include "foundation/VObjectArray.h"
#include "foundation/VString.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace VFoundation
{
class VData;

/** A stdio stream opened for reading, used for whole-file and line reads and
    as the stream under the chunk file. */
class VFile : public VObject
{
    V_DECLARE_CLASS (VFile)

    VFile (VClass* cls = nullptr);
    ~VFile() override;

    /** False, keeping the open stream, when one is open already. */
    bool OpenForReading (const SString& path);
    std::int64_t GetLength() const;
    std::int64_t GetLengthRemaining() const;
    /** origin 0: from the current position, 1: from the start, 2: from the end. */
    bool FileSeek (int offset, int origin);
    /** One line (with its line end), at most 511 bytes per call. */
    bool ReadLine (SString& line);
    void CloseStream();

    std::FILE* Stream() const { return m_file; }
    void SetStream (std::FILE* f) { m_file = f; }

    static std::FILE* vfc_fopen (const char* path, const char* mode);

private:
    std::FILE* m_file = nullptr;
};

/** Describes one file or folder. */
class VFileInfo : public VObject
{
    V_DECLARE_CLASS (VFileInfo)

    VFileInfo (VClass* cls = nullptr);
    /** Filled from the file system; stays empty when the path names nothing. */
    explicit VFileInfo (const char* path, VClass* cls = nullptr);

    void Serialize (VAIFile& file) override;
    void SerializeAsXML (VXMLFile& file) override;
    bool IsEqual (const VObject& other) const override;

    SString filename;
    bool isDirectory = false;
    bool isWritable = false;
    bool isReadable = false;
    bool isHidden = false;
    std::int64_t lengthInBytes = 0;
    std::int64_t modificationDate = 0;
};

using VFileInfoArray = VObjectArrayTmpl<VFileInfo>;

/** Class-level file and folder operations. */
class VFileManager : public VObject
{
    V_DECLARE_CLASS (VFileManager)

    VFileManager (VClass* cls = nullptr);

    /** The whole file, or a null reference. Throws VException(1) when the
        buffer cannot be made. */
    static VObjectRef<VData> ContentsAtPath (const char* path);
    static bool FileExistsAtPath (const char* path, bool* isDirectory = nullptr);
    static bool DirectoryExistsAtPath (const char* path);
    /** Length in bytes; -1 empty path, -2 cannot open, -3 cannot query. */
    static std::int64_t LengthInBytesOfFileAtPath (const VString& path);
    static bool RemoveFileAtPath (const VString& path);
    /** Creates the folder and its missing parents with `mode` (the process
        umask applies; it is never changed here). Every path counts from the
        root. */
    static bool CreateFullDirectoryAtPathWithAttributes (const VString& path, unsigned short mode);
    static VObjectRef<VFileInfoArray> DirectoryContentsAtPath (const char* path, const char* extension, bool sorted,
                                                               bool fullPaths, bool directoriesToo,
                                                               bool measureLengths);
    static VObjectRef<VFileInfoArray> DirectoryContentsAtPathEx (const char* path, const char* prefix,
                                                                 const char* extension, bool sorted, bool fullPaths);
    static VObjectRef<VFileInfoArray> DirectoryContentsAtPathRecursive (const char* path, const char* extension,
                                                                        bool sorted, bool unused,
                                                                        bool directoriesToo);
    static char HostFileSystemPathComponentSeparator() { return '/'; }
    static void MakePathUseHostSeparator (char* text);
    static std::FILE* vfc_fopen (const char* path, const char* mode) { return VFile::vfc_fopen (path, mode); }
    static std::FILE* vfc_fopen (const VString& path, const char* mode) { return VFile::vfc_fopen (path.CString(), mode); }
    static int dirFirstAlphaOrder (const VFileInfo& a, const VFileInfo& b);
    static void DeleteDefaultManager();

    /** Writes `bytes` to a temporary file beside `path` and renames it over
        `path`; false (and nothing changed at `path`) when any step fails. */
    static bool WriteWholeFileAtomically (const char* path, const void* bytes, size_t length);

    static VFileManager* ms_defaultManager;

    /** Folder permissions: 0755 for shared folders, 0700 for user-private data. */
    static constexpr unsigned short kFolderMode = 0755;
    static constexpr unsigned short kPrivateFolderMode = 0700;
};

/** Process-wide stack of resource namespaces (cache sub-folder names). */
class VResource
{
public:
    struct NamespaceStack
    {
        std::vector<VString> names;
    };

    static void PushNamespace (const VString& name);
    static void PopNamespace();
    /** The most recently pushed name, or null when none. */
    static const VString* TopNamespace();

    static NamespaceStack* m_veNamespaceStack;
};
} // namespace VFoundation
