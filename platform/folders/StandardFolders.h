#pragma once

#include <string>

namespace kavi::platform
{
/** The user's and the system's standard folders on Linux, resolved from the
    XDG variables and HOME at every call (tests point HOME at a scratch folder).
    Nothing here creates a folder. */
struct StandardFolders
{
    /** XDG_DATA_HOME, else $HOME/.local/share; "" without HOME. */
    static std::string userApplicationSupport();
    /** XDG_DOCUMENTS_DIR, else $HOME/Documents; "" without HOME. */
    static std::string userDocuments();
    /** XDG_DESKTOP_DIR, else $HOME/Desktop; "" without HOME. */
    static std::string userDesktop();
    /** The machine-wide application data folder: KAVI_SYSTEM_DATA_DIR when
        set (tests), else /usr/local/share. */
    static std::string systemApplicationSupport();
    /** KAVI_APPLICATIONS_DIR when set (tests), else /opt. */
    static std::string applications();
    /** TMPDIR when set and not empty, else /tmp. */
    static std::string systemTemporary();
    /** The path of the shared object or executable that holds this code. */
    static std::string moduleExecutablePath();
};

/** Stand-in for a modal alert inside a host: the message goes to standard
    error only, nothing modal is shown. */
void showAlert (const char* message);
} // namespace kavi::platform
