#include "synth_engine/DIZeruvFactory.h"

#include "synth_engine/CStaticTimer.h"
#include "synth_engine/EngineNodeClasses.h"
#include "synth_engine/SynthWendrimMulti.h"

#include "dsp/framework/DSPNodeState.h"
#include "dsp/framework/VDSPLibrary.h"
#include "dsp/framework/VDSPPort.h"
#include "dsp/framework/VDSPPortConvert.h"
#include "dsp/framework/VDSPSlotNodeState.h"
#include "dsp/nodes/VStepPattern.h"
#include "dsp/voices/DSPRootFactory.h"
#include "dsp/voices/VGraphInOut.h"
#include "foundation/VApp.h"
#include "foundation/VFile.h"
#include "foundation/VFoundationLibrary.h"
#include "foundation/VLog.h"
#include "platform/folders/StandardFolders.h"

#include <atomic>
#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <sys/stat.h>

namespace DIZeruv
{
namespace
{
void copyText (char* dst, const char* src, size_t size)
{
    std::snprintf (dst, size, "%s", src != nullptr ? src : "");
}

bool folderExists (const char* path)
{
    struct stat st {};
    return ::stat (path, &st) == 0 && S_ISDIR (st.st_mode);
}

bool g_moduleStarted = false;
} // namespace

VIModuleRef* VIModuleGlobals::ms_hModule = nullptr;
char VIModuleGlobals::ms_moduleName[257] = {};
char VIModuleGlobals::ms_modulePath[2049] = {};
char VIModuleGlobals::ms_moduleVersion[2049] = {};

void VIModuleRefImpl::GetModulePath (std::string& path) { path = kavi::platform::StandardFolders::moduleExecutablePath(); }

void VIModuleRefImpl::GetModuleName (std::string& name)
{
    std::string path;
    GetModulePath (path);
    const auto slash = path.find_last_of ('/');
    name = slash == std::string::npos ? path : path.substr (slash + 1);
}

void VIModuleGlobals::SetInstanceHandle (VIModuleRef* ref, const char* name, const char* version)
{
    ms_hModule = ref;
    std::string moduleName = name != nullptr ? name : "";
    if (moduleName.rfind ("__", 0) == 0 && ref != nullptr)
    {
        ref->GetModuleName (moduleName);
        const auto dot = moduleName.find ('.');
        if (dot != std::string::npos)
            moduleName.resize (dot);
    }
    copyText (ms_moduleName, moduleName.c_str(), sizeof (ms_moduleName) - 1);
    std::string path;
    if (ref != nullptr)
        ref->GetModulePath (path);
    copyText (ms_modulePath, path.c_str(), sizeof (ms_modulePath) - 1);
    copyText (ms_moduleVersion, version, sizeof (ms_moduleVersion) - 1);
}

std::int32_t MakeVstId (const char* text)
{
    if (text == nullptr || text[0] == 0)
        return 0x41414141;
    std::uint32_t a = 63689, h = 0;
    const std::uint32_t b = 378551;
    for (const char* p = text; *p != 0; ++p)
    {
        h = h * a + static_cast<std::uint32_t> (static_cast<std::int32_t> (static_cast<signed char> (*p)));
        a *= b;
    }
    h &= 0x7FFFFFFFu;
    std::uint32_t result = 0;
    for (int k = 0; k < 4; ++k)
    {
        const std::uint32_t v = ((h >> (8 * k)) & 0xFFu) % 52u;
        const std::uint32_t c = v < 26 ? 'A' + v : 'a' + (v - 26);
        result |= c << (8 * k);
    }
    return static_cast<std::int32_t> (result);
}

void DIZeruvFactory::InitializeModule()
{
    PreInitialize();
    VFoundation::InitializeLibrary();
    // The engine's own identity names its user folders (documents/Morvantix/Ombrelith).
    static const VFoundation::VApp::Bundle bundle { "com.Morvantix.Ombrelith", VIModuleGlobals::ms_modulePath };
    VFoundation::VApp::SetModuleBundleRef (&bundle);
    VFoundation::VApp::SetModuleVersionString (VIModuleGlobals::ms_moduleVersion);
    int v[4] = { 0, 0, 0, 0 };
    std::sscanf (VIModuleGlobals::ms_moduleVersion, "%d.%d.%d.%d", &v[0], &v[1], &v[2], &v[3]);
    VFoundation::VApp::SetModuleVersion (v[0], v[1], v[2], v[3]);
    // Every node class an engine graph or an insert slot may name is
    // registered with the DSP library before it starts.
    AddEngineNodeClasses();
    VDSP::InitializeLibrary();
    VDSP::DSPRootFactory::Install();
    RegisterDrumEngine();
    CStaticTimer::InstallIntoDSPLibrary();
    PostInitialize();
}

void DIZeruvFactory::UninitializeModule()
{
    PreUninitialize();
    VFoundation::VLog::TraceDebug ("About to do main uninitialization.\n");
    VDSP::UninitializeLibrary();
    VFoundation::VLog::SetLog (nullptr);
    VFoundation::UninitializeLibrary (true, true, true);
    PostUninitialize();
    FinalRelease();
}

void DIZeruvFactory::InitializeSynthInfo()
{
    isSynth = true;
    numInputs = numOutputs = 2;
    copyText (vendor, "Morvantix", sizeof (vendor));
    copyText (name, VIModuleGlobals::ms_moduleName, sizeof (name));
    std::string p = VIModuleGlobals::ms_modulePath;
    for (int i = 0; i < 3; ++i)
    {
        const auto slash = p.find_last_of ('/');
        if (slash == std::string::npos)
            break;
        p.resize (slash);
    }
    copyText (path, p.c_str(), sizeof (path));
    uniqueID = MakeVstId (VIModuleGlobals::ms_moduleName);
}

void DIZeruvFactory::InitializeSynthInfoCustom (const char* n, const char* resourcePath)
{
    if (n == nullptr && resourcePath == nullptr)
        return;
    if (n != nullptr)
        copyText (name, n, 257);
    if (resourcePath != nullptr)
        copyText (path, resourcePath, sizeof (path));
}

namespace
{
std::atomic<VILoaderHook*> g_loaderHook { nullptr };
}

void VILoaderHook::SetHook (VILoaderHook* hook) { g_loaderHook.store (hook); }
VILoaderHook* VILoaderHook::GetHook() { return g_loaderHook.load(); }

void VILoaderHook::CallDllLoad()
{
    if (auto* hook = g_loaderHook.load())
        hook->DllLoad();
}

void VILoaderHook::CallVstLoad()
{
    if (auto* hook = g_loaderHook.load())
        hook->VstLoad();
}

void InitializeSynthModule (const char* moduleName, DIZeruvFactory& factory)
{
    VILoaderHook::CallVstLoad();
    if (g_moduleStarted)
        return;
    g_moduleStarted = true;
    VILoaderHook::CallDllLoad();
    static VIModuleRefImpl moduleRef;
    VIModuleGlobals::SetInstanceHandle (&moduleRef, moduleName, "2.0.0.0");
    factory.InitializeModule();
}

bool SynthModuleInitialized() { return g_moduleStarted; }

void SynthWendrimLoader::CustomInit (DIZeruvFactory& factory, const char* n, const char* resourcePath)
{
    std::string text = n != nullptr ? n : VIModuleGlobals::ms_moduleName;
    const auto dot = text.find_last_of ('.');
    if (dot != std::string::npos)
        text.resize (dot);
    copyText (factory.name, text.c_str(), 257);
    factory.numParams = 1184;

    std::string copy = factory.name;
    bool isEffect = false;
    if (copy.size() >= 3)
    {
        const char x = copy[copy.size() - 1], f = copy[copy.size() - 2];
        if ((f == 'F' || f == 'f') && (x == 'X' || x == 'x'))
        {
            isEffect = true;
            copy.resize (copy.size() - 2);
        }
    }
    factory.numInputs = isEffect ? 2 : 0;
    factory.numOutputs = 2;
    factory.isSynth = ! isEffect;

    if (resourcePath != nullptr)
        copyText (factory.path, resourcePath, sizeof (factory.path));
    else
    {
        const std::string p = std::string (factory.path) + "/Contents/Resources/" + copy;
        std::string candidates[2] = { p, p };
        const auto d = p.find_last_of ('.');
        const auto s = p.find_last_of ('/');
        if (d != std::string::npos && (s == std::string::npos || d > s))
            candidates[0] = p.substr (0, d);
        std::string chosen;
        for (const auto& c : candidates)
        {
            VFoundation::VLog::TraceDebug ("Trying: %s\n", c.c_str());
            if (folderExists (c.c_str()))
            {
                chosen = c;
                break;
            }
        }
        if (chosen.empty())
            chosen = kavi::platform::StandardFolders::systemApplicationSupport() + "/Morvantix/" + copy;
        VFoundation::VLog::TraceDebug ("Using resource path: %s\n", chosen.c_str());
        copyText (factory.path, chosen.c_str(), 256);
    }
    factory.uniqueID = MakeVstId (factory.name);
    if (std::strcmp (factory.name, "Quend") == 0)
    {
        factory.numOutputs = 8;
        factory.uniqueID = FourCC ('Q', 'n', 'd', '1');
    }
}

void SynthWendrimLoader::InitializeClasses()
{
    using namespace VFoundation;
    SynthEngine::RegisterStateClasses();
    VDSP::VDSPSlotNodeTypes::EffectParamTuple::TheClass();
    VDSP::ConvertHelpers::InitializeClass();
    VDSP::DSPStringState::TheClass();
    VDSP::DSPParamTuple::TheClass();
    VDSP::VDSPSlotNodeTypes::NodeStringState::TheClass();
    VClass::AddClassSubstitution ("IComponent", VObject::TheClass());
    VClass::AddClassSubstitution ("VDSPPortControlInProxy", VDSP::VDSPPortControlIn::TheClass());
    VClass::AddClassSubstitution ("VAudioInPort", VDSP::VAudioIn::TheClass());
    VClass::AddClassSubstitution ("VAudioOutPort", VDSP::VAudioOut::TheClass());
    VClass::AddClassSubstitution ("VControlInPort", VDSP::VParamIn::TheClass());
    VClass::AddClassSubstitution ("VControlOutPort", VDSP::VParamOut::TheClass());
    VClass::AddClassSubstitution ("VControlInPortMod", VDSP::VParamInMod::TheClass());
    VDSP::Step::TheClass();
    VDSP::Track::TheClass();
    VDSP::StepPattern::TheClass();
    SynthEngine::CPatchData::TheClass();
    SynthEngine::CParamInfo::TheClass();
    SynthEngine::CParamManager::TheClass();
    SynthEngine::SynthFloatState::TheClass();
    DIZeruvBase::SerializationAdapter::TheClass();
}
} // namespace DIZeruv

namespace SynthEngine
{
V_IMPLEMENT_CLASS_RECORD (SynthWendrimMultiFactory, VFoundation::VObject, "MAKEFACTORYNAME(SynthWendrimMulti, Factory)")
SynthWendrimMultiFactory* SynthWendrimMultiFactory::New() { return nullptr; }
void SynthWendrimMultiFactory::InitializeClass() {}
void SynthWendrimMultiFactory::UninitializeClass() {}

SynthWendrimMultiFactory::SynthWendrimMultiFactory (const char* n, const char* resourcePath)
    : VObject (nullptr), m_ctorName (n != nullptr ? n : ""), m_ctorResourcePath (resourcePath != nullptr ? resourcePath : "")
{
    DIZeruv::InitializeSynthModule ("SynthWendrimMulti", *this);
    TheClass();
    DIZeruv::copyText (name, n != nullptr ? n : DIZeruv::VIModuleGlobals::ms_moduleName, 257);
    InitializeSynthInfoCustom (n != nullptr ? n : "SynthWendrimMulti", nullptr);
}

void SynthWendrimMultiFactory::InitializeSynthInfoCustom (const char* n, const char* resourcePath)
{
    DIZeruv::SynthWendrimLoader::CustomInit (*this, n, resourcePath);
}

SynthWendrimMulti* SynthWendrimMultiFactory::CreateSynth (DIZeruv::AudioMasterFn master, DIZeruv::ISynthHost* host)
{
    VFoundation::VResource::PushNamespace (VFoundation::VString (name));
    SynthWendrimMulti* synth = nullptr;
    try
    {
        audioMaster = master;
        synthHost = host;
        synth = new SynthWendrimMulti (*this);
        if (host != nullptr)
            synth->SetHostPointer (host);
        synth->Initialize();
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog (juce::String ("Engine: cannot build the synth: ") + e.what());
        if (synth != nullptr)
            synth->Release();
        synth = nullptr;
    }
    catch (...)
    {
        juce::Logger::writeToLog ("Engine: cannot build the synth");
        if (synth != nullptr)
            synth->Release();
        synth = nullptr;
    }
    VFoundation::VResource::PopNamespace();
    return synth;
}

DIZeruv::ISynth* SynthWendrimMultiFactory::CreateInstanceISynth (DIZeruv::ISynthHost* host, const char*)
{
    return CreateSynth (nullptr, host);
}

AEffect* SynthWendrimMultiFactory::CreateInstance (DIZeruv::AudioMasterFn master)
{
    SynthWendrimMulti* synth = CreateSynth (master);
    return synth != nullptr ? synth->getAeffect() : nullptr;
}
} // namespace SynthEngine

extern "C" __attribute__ ((visibility ("default"))) AEffect* Ombrelith__VSTMain (audioMasterCallback audioMaster)
{
    // Built on the first call and kept until process exit.
    static SynthEngine::SynthWendrimMultiFactory* factory = new SynthEngine::SynthWendrimMultiFactory ("Ombrelith", nullptr);
    return factory->CreateInstance (audioMaster);
}
