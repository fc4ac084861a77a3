#include "foundation/VApp.h"

#include "foundation/VCPUInfo.h"
#include "foundation/VFile.h"
#include "foundation/VLog.h"
#include "platform/folders/StandardFolders.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace VFoundation
{
char** VApp::ms_moduleGlobalStrings = nullptr;
const VApp::Bundle* VApp::ms_hBundleRef = nullptr;
int VApp::ms_version_major = 0, VApp::ms_version_minor = 0, VApp::ms_version_revision = 0, VApp::ms_version_build = 0;
float VApp::ms_uiScale = 1.0f;
bool VApp::ms_bundleSet = false;

void VApp::InitGlobalStringTable()
{
    if (ms_moduleGlobalStrings != nullptr)
        return;
    ms_moduleGlobalStrings = new char*[kNumGlobalStrings];
    for (int i = 0; i < kNumGlobalStrings; ++i)
        ms_moduleGlobalStrings[i] = static_cast<char*> (std::calloc (kEntrySize, 1));
}

void VApp::UninitGlobalStringTable()
{
    if (ms_moduleGlobalStrings == nullptr)
        return;
    for (int i = 0; i < kNumGlobalStrings; ++i)
        std::free (ms_moduleGlobalStrings[i]);
    delete[] ms_moduleGlobalStrings;
    ms_moduleGlobalStrings = nullptr;
}

char* VApp::entry (int index)
{
    if (ms_moduleGlobalStrings == nullptr || index < 0 || index >= kNumGlobalStrings)
        return nullptr;
    return ms_moduleGlobalStrings[index];
}

void VApp::SetModuleGlobalString (EGlobalString index, const char* text)
{
    if (char* e = entry (index))
        std::snprintf (e, kEntrySize, "%s", text != nullptr ? text : "");
}

const char* VApp::GetModuleGlobalString (EGlobalString index)
{
    const char* e = entry (index);
    return e != nullptr ? e : "";
}

void VApp::ResetBundleForTesting()
{
    ms_bundleSet = false;
    ms_hBundleRef = nullptr;
}

void VApp::SetModuleBundleRef (const Bundle* bundle)
{
    if (ms_bundleSet)
        return;
    ms_bundleSet = true;
    InitGlobalStringTable();
    ms_hBundleRef = bundle;
    const char* identifier = bundle != nullptr ? bundle->identifier : nullptr;
    if (identifier != nullptr && *identifier != '\0')
    {
        char id[kEntrySize];
        std::snprintf (id, sizeof (id), "%s", identifier);
        SetModuleGlobalString (kBundleIdentifier, id);
        char* first = std::strchr (id, '.');
        char* second = first != nullptr ? std::strchr (first + 1, '.') : nullptr;
        if (second == nullptr)
            return;
        *second = '\0';
        const std::string manufacturer (first + 1);
        const std::string module (second + 1);
        SetModuleGlobalString (kBundleName, module.c_str());
        SetModuleAndManufacturer (module.c_str(), manufacturer.c_str());
        return;
    }
    const auto exe = GetModuleExecutablePath (nullptr);
    SetModuleAndManufacturer (exe.GetLastPathComponent().CString(), "Morvantix");
}

void VApp::SetModuleAndManufacturer (const char* module, const char* manufacturer)
{
    InitGlobalStringTable();
    module = module != nullptr ? module : "";
    manufacturer = manufacturer != nullptr ? manufacturer : "";
    SetModuleGlobalString (kModuleName, module);
    SetModuleGlobalString (kManufacturerName, manufacturer);
    SetModuleGlobalString (kManufacturerSlashModule, (std::string (manufacturer) + "/" + module).c_str());

    if (*entry (kBundleIdentifier) != '\0' && ms_hBundleRef != nullptr && ms_hBundleRef->location != nullptr
        && *ms_hBundleRef->location != '\0')
    {
        SString name = SString (ms_hBundleRef->location).GetLastPathComponent();
        const int dot = name.GetIndexOfCharReverse ('.');
        if (dot >= 0)
            name.Truncate (static_cast<unsigned> (dot));
        SetModuleGlobalString (kBundleName, name.CString());
        SetModuleGlobalString (kExecutablePath,
                               (std::string (ms_hBundleRef->location) + "/Contents/MacOS/" + name.CString()).c_str());
    }

    if (*entry (kInstallFolder) == '\0')
    {
        VString* apps = VHostArchitecture::GetProgramFilesFolder();
        SString path (apps != nullptr ? apps->CString() : "");
        if (apps != nullptr)
            apps->Release();
        path.AppendPathComponent (manufacturer);
        path.AppendPathComponent (module);
        SetModuleGlobalString (kInstallFolder, path.CString());
    }
    if (*entry (kUserDataFolder) == '\0')
    {
        VString* support = VApplicationFolders::GetUserApplicationSupportFolder();
        SString path (support->CString());
        support->Release();
        if (! path.IsEmpty())
        {
            path.AppendPathComponent (manufacturer);
            path.AppendPathComponent (module);
            SetModuleGlobalString (kUserDataFolder, path.CString());
            if (! VFileManager::DirectoryExistsAtPath (path.CString()))
                VFileManager::CreateFullDirectoryAtPathWithAttributes (VString (path),
                                                                       VFileManager::kPrivateFolderMode);
        }
    }
}

void VApp::SetModuleVersion (int major, int minor, int revision, int build)
{
    ms_version_major = major & 0x7f;
    ms_version_minor = minor & 0xff;
    ms_version_revision = revision & 0xff;
    ms_version_build = build & 0xff;
    char text[64];
    std::snprintf (text, sizeof (text), "%d.%d.%d.%d", ms_version_major, ms_version_minor, ms_version_revision,
                   ms_version_build);
    SetModuleGlobalString (kVersionString, text);
}

void VApp::SetModuleVersionString (const char* text) { SetModuleGlobalString (kVersionString, text); }
const char* VApp::GetModuleVersionString() { return GetModuleGlobalString (kVersionString); }

const char* VApp::GetModuleName()
{
    const char* e = entry (kModuleName);
    if (e == nullptr || *e == '\0')
        throw 0;
    return e;
}

const char* VApp::GetManufacturerName()
{
    const char* e = entry (kManufacturerName);
    if (e == nullptr || *e == '\0')
        throw 0;
    return e;
}

VString VApp::GetModuleExecutablePath (void*)
{
    SString path (kavi::platform::StandardFolders::moduleExecutablePath().c_str());
    path.Truncate (260);
    return VString (path);
}

void VApp::AlertBox (const char* format, ...)
{
    char message[8192];
    va_list args;
    va_start (args, format);
    std::vsnprintf (message, sizeof (message), format != nullptr ? format : "", args);
    va_end (args);
    VLog::Trace ("ALERT: %s", message);
}

//==============================================================================
namespace
{
VString* newFolderString (const std::string& path)
{
    SString s (path.c_str());
    s.Truncate (256);
    return new VString (s);
}

char g_tempFolder[261] = {};
} // namespace

VString* VApplicationFolders::GetUserApplicationSupportFolder()
{
    return newFolderString (kavi::platform::StandardFolders::userApplicationSupport());
}
VString* VApplicationFolders::GetUserDocumentsFolder()
{
    return newFolderString (kavi::platform::StandardFolders::userDocuments());
}
VString* VApplicationFolders::GetDesktopFolder()
{
    return newFolderString (kavi::platform::StandardFolders::userDesktop());
}
VString* VApplicationFolders::GetApplicationsDirectory()
{
    return newFolderString (kavi::platform::StandardFolders::applications());
}

VString* VApplicationFolders::GetTempFolder()
{
    if (g_tempFolder[0] == '\0')
    {
        std::string templ = kavi::platform::StandardFolders::systemTemporary() + "/Morvantix_Temp.XXXXXX";
        if (::mkdtemp (&templ[0]) != nullptr)
            std::snprintf (g_tempFolder, sizeof (g_tempFolder), "%s", templ.c_str());
        else
            VLog::Trace ("VApplicationFolders::GetTempFolder - cannot create '%s'\n", templ.c_str());
    }
    return new VString (g_tempFolder);
}

void VApplicationFolders::ResetTempFolderForTesting() { g_tempFolder[0] = '\0'; }
} // namespace VFoundation
