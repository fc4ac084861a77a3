#include "synth_engine/SynthStates.h"

#include "foundation/VApp.h"
#include "foundation/VXMLFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace SynthEngine
{
V_IMPLEMENT_CLASS (SynthParamTuple, VFoundation::VObject)
V_IMPLEMENT_CLASS (SynthPreset, VFoundation::VObject)
V_IMPLEMENT_CLASS (SynthStringState, VFoundation::VObject)
V_IMPLEMENT_CLASS (SynthFloatState, VFoundation::VObject)

void RegisterStateClasses()
{
    SynthStringState::TheClass();
    SynthPreset::TheClass();
    SynthParamTuple::TheClass();
}

SynthParamTuple::SynthParamTuple (const char* n, const char* v) : VObject (TheClass()), name (n), val (v) {}

void SynthParamTuple::SerializeAsXML (VFoundation::VXMLFile& file)
{
    const VFoundation::VString empty ("");
    if (file.IsLoading())
    {
        const char* text = nullptr;
        if (file.ReadAttribute ("name", text) && text != nullptr)
            name = text;
        else
            file.ReadObject ("name", name);
        text = nullptr;
        if (file.ReadAttribute ("val", text) && text != nullptr)
            val = text;
        else
            file.ReadObject ("val", val);
        return;
    }
    file.SerializeAttribute ("name", name, empty);
    file.SerializeAttribute ("val", val, empty);
}

SynthPreset::SynthPreset() : VObject (TheClass()) {}

int SynthPreset::ParseVersion (const char* text)
{
    if (text == nullptr || std::strchr (text, '.') == nullptr)
        return 0;
    int a = 0, b = 0, c = 0, d = 0;
    std::sscanf (text, "%d.%d.%d.%d", &a, &b, &c, &d);
    return a * 1000 + b * 100 + c * 10 + d;
}

void SynthPreset::SerializeAsXML (VFoundation::VXMLFile& file)
{
    const VFoundation::VString empty ("");
    if (file.IsSaving())
    {
        file.SerializeAttribute ("name", name, empty);
        file.SerializeAttribute ("path", path, empty);
        file.WriteAttribute ("version", VFoundation::VApp::GetModuleVersionString());
        file.WriteObject ("params", params);
        return;
    }
    if (! file.ReadObject ("name", name))
    {
        const char* text = nullptr;
        if (file.ReadAttribute ("name", text) && text != nullptr)
            name = text;
    }
    file.SerializeAttribute ("path", path, empty);
    const char* version = nullptr;
    this->version = file.ReadAttribute ("version", version) ? ParseVersion (version) : 0;
    file.ReadObject ("params", params);
    for (int i = params.Count() - 1; i >= 0; --i)
    {
        VFoundation::VObject* o = params.ObjectAtIndex (i);
        if (o == nullptr || ! o->IsKindOfClass (SynthParamTuple::TheClass()))
            params.RemoveObjectAtIndex (i);
    }
}

SynthStringState::SynthStringState() : VObject (TheClass())
{
    perfName[0] = "Perf 1";
    perfName[1] = "Perf 2";
    perfName[2] = "Perf 3";
    perfName[3] = "";
    perfName[4] = "";
}

SynthStringState::SynthStringState (const SynthStringState& other) : SynthStringState() { *this = other; }

SynthStringState& SynthStringState::operator= (const SynthStringState& o)
{
    if (this == &o)
        return *this;
    preset.name = o.preset.name;
    preset.path = o.preset.path;
    preset.version = o.preset.version;
    preset.params.CopyContents (o.preset.params);
    effectNodes.CopyContents (o.effectNodes);
    dspNodes.CopyContents (o.dspNodes);
    arpNode.m_effectName = o.arpNode.m_effectName;
    arpNode.m_effectClass = o.arpNode.m_effectClass;
    arpNode.m_effectPath = o.arpNode.m_effectPath;
    arpNode.m_presetName = o.arpNode.m_presetName;
    arpNode.m_params.CopyContents (o.arpNode.m_params);
    arpNode.m_nodeInternalState.m_targetNodeName = o.arpNode.m_nodeInternalState.m_targetNodeName;
    arpNode.m_nodeInternalState.m_params.CopyContents (o.arpNode.m_nodeInternalState.m_params);
    presetName = o.presetName;
    for (int i = 0; i < 5; ++i)
        perfName[i] = o.perfName[i];
    description = o.description;
    uuid = o.uuid;
    tags = o.tags;
    return *this;
}

namespace
{
/** Drops entries of an array that are not of the expected class (a document
    that names another class there must not reach the typed readers). */
template <class T>
void keepOnly (VFoundation::VObjectArrayTmpl<T>& array)
{
    for (int i = array.Count() - 1; i >= 0; --i)
    {
        VFoundation::VObject* o = array.ObjectAtIndex (i);
        if (o == nullptr || ! o->IsKindOfClass (T::TheClass()))
            array.RemoveObjectAtIndex (i);
    }
}
} // namespace

void SynthStringState::SerializeAsXML (VFoundation::VXMLFile& file)
{
    if (file.IsLoading())
        uuid = "";
    file.SerializeObject ("uuid", uuid);
    file.SerializeObject (nullptr, preset);
    file.SerializeObject ("PresetName", presetName);
    file.SerializeObject ("EffectNodes", effectNodes);
    file.SerializeObject ("DSPNodes", dspNodes);
    file.SerializeObject ("ArpNode", arpNode);
    char key[16];
    for (int i = 0; i < 5; ++i)
    {
        std::snprintf (key, sizeof (key), "PerfName%d", i + 1);
        file.SerializeObject (key, perfName[i]);
    }
    file.SerializeObject ("Description", description);
    file.SerializeObject ("Tags", tags);
    if (file.IsLoading())
    {
        keepOnly (effectNodes);
        keepOnly (dspNodes);
    }
}

void SynthFloatPreset::init (int nParams, int mods)
{
    voiceCount = 1;
    unisonCount = 1;
    nMods = mods;
    values.assign (static_cast<size_t> (nParams), 0.0f);
    modDepth.assign (static_cast<size_t> (nParams) * static_cast<size_t> (mods), 0.0f);
    modRoute[0].assign (static_cast<size_t> (mods), 0);
    modRoute[1].assign (static_cast<size_t> (mods), 0);
    modMute.assign (static_cast<size_t> (mods), 0);
    for (int& a : auxSources)
        a = 3;
    searchCursor = -1;
}

SynthFloatPreset& SynthFloatPreset::operator= (const SynthFloatPreset& o)
{
    if (this == &o)
        return *this;
    voiceCount = o.voiceCount;
    unisonCount = o.unisonCount;
    nMods = o.nMods;
    values = o.values;
    modDepth = o.modDepth;
    modRoute[0] = o.modRoute[0];
    modRoute[1] = o.modRoute[1];
    modMute = o.modMute;
    std::memcpy (auxSources, o.auxSources, sizeof (auxSources));
    return *this;
}

void SynthFloatPreset::ResetModulation (int nParams, int mods)
{
    nParams = std::min (nParams, ParamCount());
    mods = std::min (mods, nMods);
    for (int k = 0; k < mods; ++k)
        for (int i = 0; i < nParams; ++i)
            Depth (k, i) = values[static_cast<size_t> (i)];
}

SynthFloatState::SynthFloatState() : VObject (TheClass()) {}

SynthFloatState::SynthFloatState (const SynthFloatState& other) : SynthFloatState() { *this = other; }

SynthFloatState& SynthFloatState::operator= (const SynthFloatState& o)
{
    if (this == &o)
        return *this;
    preset = o.preset;
    name = o.name;
    for (int i = 0; i < 5; ++i)
        perfName[i] = o.perfName[i];
    description = o.description;
    uuid = o.uuid;
    tags = o.tags;
    insertStates.DeepCopyContents (o.insertStates);
    nodeStates.DeepCopyContents (o.nodeStates);
    return *this;
}
} // namespace SynthEngine
