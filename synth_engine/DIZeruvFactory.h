#pragma once

#include "synth_engine/ISynth.h"
#include "synth_engine/VstEngineTypes.h"
#include "foundation/VObject.h"

#include <cstdint>
#include <string>

namespace VFoundation
{
class VXMLFile;
}

namespace VCtrl
{
class Ctrl;
}

namespace DIZeruv
{
/** The module reference: name and path of the code module. */
class VIModuleRef
{
public:
    virtual ~VIModuleRef() = default;
    virtual void GetModuleName (std::string& name) = 0;
    virtual void GetModulePath (std::string& path) = 0;
};

/** The module reference of the shared object or executable holding this code. */
class VIModuleRefImpl : public VIModuleRef
{
public:
    void GetModuleName (std::string& name) override;
    void GetModulePath (std::string& path) override;
};

/** Process-wide module globals, written once at start-up. */
struct VIModuleGlobals
{
    static VIModuleRef* ms_hModule;
    static char ms_moduleName[257];
    static char ms_modulePath[2049];
    static char ms_moduleVersion[2049];
    static void SetInstanceHandle (VIModuleRef* ref, const char* name, const char* version);
};

/** A process-wide hook told when the module is loaded. The engine installs
    none, so both notifications do nothing unless a host of the module sets
    one before the first instance starts. */
class VILoaderHook
{
public:
    virtual ~VILoaderHook() = default;
    virtual void DllLoad() {}
    virtual void VstLoad() {}

    /** The hook in force (null for none); the caller keeps it alive. */
    static void SetHook (VILoaderHook* hook);
    static VILoaderHook* GetHook();
    static void CallDllLoad();
    static void CallVstLoad();
};

/** Four-letter effect ID from a text (RS hash folded into letters). */
std::int32_t MakeVstId (const char* text);

struct DIZeruvInfo
{
    std::int32_t uniqueID = 0;
    bool isSynth = false;
    std::int32_t numInputs = 0;
    std::int32_t numOutputs = 0;
    std::int32_t numParams = 128;
    char vendor[257] = {};
    char name[257] = {};
    char path[2048] = {};
};

class DIZeruvFactory : public DIZeruvInfo
{
public:
    virtual ~DIZeruvFactory() = default;
    virtual void InitializeModule();
    virtual void UninitializeModule();
    virtual AEffect* CreateInstance (AudioMasterFn master) { return nullptr; }
    virtual AudioMasterFn GetAudioMaster() { return audioMaster; }
    virtual ISynth* CreateInstanceISynth (ISynthHost*, const char*) { return nullptr; }
    virtual ISynthHost* GetSynthHost() { return synthHost; }
    virtual VCtrl::Ctrl* GetHostCtrl() { return hostCtrl; }
    virtual void SetHostCtrl (VCtrl::Ctrl* c) { hostCtrl = c; }
    virtual void FinalRelease() = 0;
    virtual void InitializeSynthInfo();
    virtual void InitializeSynthInfoCustom (const char* name, const char* resourcePath);
    virtual void PreInitialize() {}
    virtual void PostInitialize() {}
    virtual void PreUninitialize() {}
    virtual void PostUninitialize() {}

    AudioMasterFn audioMaster = nullptr;
    ISynthHost* synthHost = nullptr;
    VCtrl::Ctrl* hostCtrl = nullptr;
};

/** The module start-up: initialises the foundation and DSP libraries once
    per process and records the module globals. */
void InitializeSynthModule (const char* moduleName, DIZeruvFactory& factory);
bool SynthModuleInitialized();

/** Effect test, resource-path search and unique ID of a synth factory. */
struct SynthWendrimLoader
{
    static void CustomInit (DIZeruvFactory& factory, const char* name, const char* resourcePath);
    static void InitializeClasses();
};
} // namespace DIZeruv

namespace SynthEngine
{
class SynthWendrimMulti;

/** The drum engine's factory: builds sixteen-part synths. */
class SynthWendrimMultiFactory : public DIZeruv::DIZeruvFactory, public VFoundation::VObject
{
    V_DECLARE_CLASS (SynthWendrimMultiFactory)
public:
    SynthWendrimMultiFactory() : SynthWendrimMultiFactory ("Ombrelith", nullptr) {}
    SynthWendrimMultiFactory (const char* name, const char* resourcePath);

    AEffect* CreateInstance (DIZeruv::AudioMasterFn master) override;
    DIZeruv::ISynth* CreateInstanceISynth (DIZeruv::ISynthHost* host, const char*) override;
    void FinalRelease() override { delete this; }
    void InitializeSynthInfoCustom (const char* name, const char* resourcePath) override;
    void PostInitialize() override { DIZeruv::SynthWendrimLoader::InitializeClasses(); }

    /** Builds a synth and returns it (tests); null when it cannot be built. */
    SynthWendrimMulti* CreateSynth (DIZeruv::AudioMasterFn master, DIZeruv::ISynthHost* host = nullptr);

private:
    std::string m_ctorName, m_ctorResourcePath;
};
} // namespace SynthEngine

extern "C" AEffect* Ombrelith__VSTMain (audioMasterCallback audioMaster);
