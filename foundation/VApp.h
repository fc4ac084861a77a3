#pragma once

#include "foundation/VString.h"

namespace VFoundation
{
/** The module's identity: names, bundle, version, standard folders and the
    interface scaling factor, kept in a process-wide table of strings. */
class VApp
{
public:
    enum EGlobalString
    {
        kUnused0 = 0,
        kModuleName = 1,
        kBundleIdentifier = 2,
        kManufacturerName = 3,
        kManufacturerSlashModule = 4,
        kBundleName = 5,
        kExecutablePath = 6,
        kVersionString = 7,
        kInstallFolder = 12,
        kUserDataFolder = 13,
        kNumGlobalStrings = 14
    };
    static constexpr int kEntrySize = 1024;

    /** A bundle stand-in: the reverse-DNS identifier and the location. */
    struct Bundle
    {
        const char* identifier = nullptr;
        const char* location = nullptr;
    };

    static void InitGlobalStringTable();
    static void UninitGlobalStringTable();
    static bool HasGlobalStringTable() { return ms_moduleGlobalStrings != nullptr; }

    /** Only the first call in the process does anything. */
    static void SetModuleBundleRef (const Bundle* bundle);
    static void SetModuleAndManufacturer (const char* module, const char* manufacturer);
    static void SetModuleGlobalString (EGlobalString index, const char* text);
    static const char* GetModuleGlobalString (EGlobalString index);
    static void SetModuleVersion (int major, int minor, int revision, int build);
    static void SetModuleVersionString (const char* text);
    static const char* GetModuleVersionString();
    /** Throw the integer 0 when the module has not been named. */
    static const char* GetModuleName();
    static const char* GetManufacturerName();
    static VString GetModuleExecutablePath (void* bundle);
    static void SetUIScalingFactor (float factor) { ms_uiScale = factor; }
    static float GetUIScalingFactor() { return ms_uiScale; }
    /** Traces "ALERT: ..."; nothing modal is shown inside a host. */
    static void AlertBox (const char* format, ...) __attribute__ ((format (printf, 1, 2)));

    /** Forgets that SetModuleBundleRef ran (tests only). */
    static void ResetBundleForTesting();

    static char** ms_moduleGlobalStrings;
    static const Bundle* ms_hBundleRef;
    static int ms_version_major, ms_version_minor, ms_version_revision, ms_version_build;
    static float ms_uiScale;

private:
    static char* entry (int index);
    static bool ms_bundleSet;
};

/** The user's and the system's standard folders and the process's own
    temporary folder. Each call returns a new string. */
class VApplicationFolders
{
public:
    static VString* GetUserApplicationSupportFolder();
    static VString* GetUserDocumentsFolder();
    static VString* GetDesktopFolder();
    static VString* GetApplicationsDirectory();
    /** Created (0700) on first use from "Morvantix_Temp.XXXXXX" inside the
        system temporary folder; the same path afterwards. "" when it cannot
        be made. */
    static VString* GetTempFolder();
    /** Forgets the temporary folder (tests only). */
    static void ResetTempFolderForTesting();
};
} // namespace VFoundation
