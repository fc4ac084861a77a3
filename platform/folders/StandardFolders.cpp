#include "platform/folders/StandardFolders.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace kavi::platform
{
namespace
{
std::string env (const char* name)
{
    const char* v = std::getenv (name);
    return v != nullptr ? std::string (v) : std::string();
}

std::string homeChild (const char* xdgName, const char* child)
{
    auto xdg = env (xdgName);
    if (! xdg.empty() && xdg[0] == '/')
        return xdg;
    auto home = env ("HOME");
    if (home.empty())
        return {};
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return home + "/" + child;
}
} // namespace

std::string StandardFolders::userApplicationSupport() { return homeChild ("XDG_DATA_HOME", ".local/share"); }
std::string StandardFolders::userDocuments() { return homeChild ("XDG_DOCUMENTS_DIR", "Documents"); }
std::string StandardFolders::userDesktop() { return homeChild ("XDG_DESKTOP_DIR", "Desktop"); }

std::string StandardFolders::systemApplicationSupport()
{
    auto v = env ("KAVI_SYSTEM_DATA_DIR");
    return v.empty() ? std::string ("/usr/local/share") : v;
}

std::string StandardFolders::applications()
{
    auto v = env ("KAVI_APPLICATIONS_DIR");
    return v.empty() ? std::string ("/opt") : v;
}

std::string StandardFolders::systemTemporary()
{
    auto v = env ("TMPDIR");
    while (v.size() > 1 && v.back() == '/')
        v.pop_back();
    return v.empty() ? std::string ("/tmp") : v;
}

std::string StandardFolders::moduleExecutablePath()
{
    Dl_info info {};
    if (::dladdr (reinterpret_cast<void*> (&StandardFolders::moduleExecutablePath), &info) != 0
        && info.dli_fname != nullptr && info.dli_fname[0] == '/')
        return info.dli_fname;
    char buffer[PATH_MAX] = {};
    const auto n = ::readlink ("/proc/self/exe", buffer, sizeof (buffer) - 1);
    return n > 0 ? std::string (buffer, static_cast<size_t> (n)) : std::string();
}

void showAlert (const char* message) { std::fprintf (stderr, "ALERT (not shown): %s\n", message != nullptr ? message : ""); }
} // namespace kavi::platform
