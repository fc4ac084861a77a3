// The sixteen-pad synth's sounds: state transfer between the running parts and
// the float and string states, the chunk protocol, kit and pad presets, and
// the drum-kit interface.

#include "synth_engine/SynthWendrimMulti.h"

#include "dsp/framework/ConvertTextRoundTrip.h"

#include "dsp/framework/IDSPRoot.h"
#include "dsp/framework/VDSPNode.h"
#include "dsp/framework/VDSPPort.h"
#include "dsp/nodes/VOscDrumRomple.h"
#include "dsp/voices/ITransmod.h"
#include "dsp/voices/VMidiInRoot.h"
#include "foundation/SString.h"
#include "foundation/VApp.h"
#include "foundation/VLog.h"
#include "foundation/VXMLFile.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <mutex>
#include <cfenv>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>

extern "C" const char* QUIBB_Soundpacks_GetFilePathFromUID_VST (void* context, const char* uid) __attribute__ ((weak));

namespace SynthEngine
{
namespace
{
using VFoundation::VString;

void addTuple (SynthPreset& preset, const char* name, const char* val)
{
    auto* t = new SynthParamTuple (name, val);
    preset.params.AddObject (t);
    t->Release();
}

std::string fileStem (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    std::string name = slash == std::string::npos ? path : path.substr (slash + 1);
    const auto dot = name.find_last_of ('.');
    return dot == std::string::npos ? name : name.substr (0, dot);
}

bool pathExists (const std::string& path, bool folder)
{
    struct stat st {};
    return ::stat (path.c_str(), &st) == 0 && (folder ? S_ISDIR (st.st_mode) : S_ISREG (st.st_mode));
}

/** The chunk's text: up to its first zero byte, never past its size. */
std::string chunkText (const void* data, int size)
{
    const char* c = static_cast<const char*> (data);
    size_t n = 0;
    while (n < static_cast<size_t> (size) && c[n] != 0)
        ++n;
    return std::string (c, n);
}

/** A metadata value that cannot add or break a root attribute. */
std::string attributeSafe (const char* text)
{
    std::string out = text != nullptr ? text : "";
    for (char& c : out)
    {
        if (c == '=')
            c = '-';
        else if (c == ';')
            c = ':';
    }
    return out;
}

struct ScopedDownwardRounding
{
    ScopedDownwardRounding() : previous (std::fegetround()) { std::fesetround (FE_DOWNWARD); }
    ~ScopedDownwardRounding() { std::fesetround (previous); }
    int previous;
};

void logError (const juce::String& text) { juce::Logger::writeToLog ("Engine: " + text); }

} // namespace

//==============================================================================
// State transfer
//==============================================================================
void SynthWendrimMulti::CopyDSPToFloats (SynthFloatState& state, int p)
{
    VDSP::VDSPAdaptor* a = adaptors[static_cast<size_t> (p)];
    SynthFloatPreset& fp = state.preset;
    const int n = a != nullptr ? a->GetParameterCount() : 0;
    if (fp.ParamCount() != n || fp.nMods != modSlotCount)
        fp.init (n, modSlotCount);
    if (a == nullptr)
        return;
    VDSP::IDSPRoot* root = a->GetRoot();
    for (int i = 0; i < n; ++i)
    {
        const float v = a->GetParameterValue01 (i);
        fp.values[static_cast<size_t> (i)] = v;
        for (int k = 0; k < fp.nMods && root != nullptr; ++k)
        {
            const float m = a->GetParameterValueMod01 (i, k);
            fp.Depth (k, i) = std::fabs (v - m) < 0.000001f ? v : m;
        }
    }
    if (VDSP::ITransmod* tm = root != nullptr ? root->GetTransmod() : nullptr)
    {
        for (int k = 0; k < fp.nMods && k < tm->GetModCount(); ++k)
        {
            fp.modRoute[0][static_cast<size_t> (k)] = tm->GetModSourceIndex (0, k);
            fp.modRoute[1][static_cast<size_t> (k)] = tm->GetModSourceIndex (1, k);
            fp.modMute[static_cast<size_t> (k)] = tm->GetModSourceMute (k);
        }
        for (int x = 0; x < 16; ++x)
            fp.auxSources[x] = tm->GetAuxModSourceIndex (x);
    }
    if (root != nullptr)
    {
        // A part that has never been given its counts reports 0; the float
        // form, like a loaded sound, holds at least one voice.
        fp.voiceCount = std::max (1, static_cast<int> (std::lround (a->GetSettings().GetParameterValue (0))));
        fp.unisonCount = std::max (1, static_cast<int> (std::lround (a->GetSettings().GetParameterValue (1))));
    }

    state.insertStates.RemoveAllObjects();
    for (int k = 0; k < VDSP::VDSPAdaptor::kInsertSlotCount; ++k)
        if (VDSP::VDSPNodeAdaptorMod* slot = a->GetInsertSlot (k))
            state.insertStates.AddObject (slot->CopyNodeState().get());
    state.nodeStates.RemoveAllObjects();
    if (root == nullptr)
        return;
    if (VDSP::IDSPGraph* graph = root->GetGraph())
    {
        std::vector<VDSP::VDSPNode*> nodes;
        graph->GetDSPNodeList (VDSP::VDSPNode::TheClass(), nodes, true);
        for (auto* node : nodes)
            if (node != nullptr && node->HasStateSerialization())
                if (auto s = node->CopyState(); s.get() != nullptr)
                    state.nodeStates.AddObject (s.get());
    }
    if (VDSP::VMidiInRoot* midi = root->GetMidiInRoot())
        if (midi->HasStateSerialization())
            if (auto s = midi->CopyState(); s.get() != nullptr)
                state.nodeStates.AddObject (s.get());
}

void SynthWendrimMulti::SaveFloatStateToStringState (const SynthFloatState& state, SynthStringState& out, int p)
{
    VDSP::VDSPAdaptor* a = adaptors[static_cast<size_t> (p)];
    const SynthFloatPreset& fp = state.preset;
    out.preset.version = 2000;
    out.preset.params.RemoveAllObjects();
    addTuple (out.preset, "VoiceCount", std::to_string (fp.voiceCount).c_str());
    addTuple (out.preset, "UnisonCount", std::to_string (fp.unisonCount).c_str());
    VDSP::ITransmod* tm = a != nullptr && a->GetRoot() != nullptr ? a->GetRoot()->GetTransmod() : nullptr;
    const auto sourceName = [tm] (int index) {
        char name[33] = {};
        if (tm != nullptr)
            tm->GetModSourceNameForIndex (index, name, 32);
        name[32] = 0;
        return std::string (name);
    };
    char key[64];
    for (int k = 0; k < fp.nMods; ++k)
    {
        std::snprintf (key, sizeof (key), "ModSource%d", k);
        addTuple (out.preset, key, sourceName (fp.modRoute[0][static_cast<size_t> (k)]).c_str());
        std::snprintf (key, sizeof (key), "ModScale%d", k);
        addTuple (out.preset, key, sourceName (fp.modRoute[1][static_cast<size_t> (k)]).c_str());
        std::snprintf (key, sizeof (key), "ModMute%d", k);
        addTuple (out.preset, key, std::to_string (fp.modMute[static_cast<size_t> (k)]).c_str());
    }
    for (int x = 0; x < 16; ++x)
    {
        std::snprintf (key, sizeof (key), "AuxModSource%d", x);
        addTuple (out.preset, key, sourceName (fp.auxSources[x]).c_str());
    }
    const int n = a != nullptr ? std::min (fp.ParamCount(), a->GetParameterCount()) : 0;
    for (int i = 0; i < n; ++i)
    {
        VDSP::SParameterInfo info;
        info.m_valueSupplied = 1;
        info.m_index = i;
        info.m_value01 = fp.values[static_cast<size_t> (i)];
        a->GetParameterInformation (info, VDSP::VDSPPortConvert::kExact);
        addTuple (out.preset, info.m_name, info.m_text);
    }
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < fp.nMods; ++k)
        {
            const float depth = fp.Depth (k, i);
            if (std::fabs (depth - fp.values[static_cast<size_t> (i)]) < 0.000001f)
                continue;
            VDSP::SParameterInfo info;
            info.m_valueSupplied = 1;
            info.m_index = i;
            info.m_value01 = depth;
            a->GetParameterInformationMod (k, info, VDSP::VDSPPortConvert::kExact, false);
            addTuple (out.preset, info.m_name, info.m_text);
        }

    out.effectNodes.RemoveAllObjects();
    for (int k = 0; k < state.insertStates.Count(); ++k)
    {
        auto* record = new NodeStringState();
        if (SlotNodeState* s = state.insertStates[k])
            s->SaveToStringState (*record);
        out.effectNodes.AddObject (record);
        record->Release();
    }
    out.dspNodes.RemoveAllObjects();
    for (int k = 0; k < state.nodeStates.Count(); ++k)
    {
        VDSP::DSPNodeState* s = state.nodeStates[k];
        if (s == nullptr || s->m_node == nullptr)
            continue;
        auto* record = new VDSP::DSPStringState();
        if (const VString* name = s->m_node->GetDisplayName())
            record->m_targetNodeName = *name;
        s->m_node->GetStringsFromState (s, *record);
        out.dspNodes.AddObject (record);
        record->Release();
    }
    out.presetName = state.name;
    out.preset.name = state.name;
    for (int i = 0; i < 5; ++i)
        out.perfName[i] = state.perfName[i];
    out.description = state.description;
    out.uuid = state.uuid;
    out.tags = state.tags;
}

void SynthWendrimMulti::LoadFloatStateFromStringState (const SynthStringState& in, SynthFloatState& state, int p)
{
    VDSP::VDSPAdaptor* a = adaptors[static_cast<size_t> (p)];
    SynthFloatPreset& fp = state.preset;
    const int n = a != nullptr ? a->GetParameterCount() : 0;
    if (fp.ParamCount() != n || fp.nMods != modSlotCount)
        fp.init (n, modSlotCount);
    fp.searchCursor = -1;
    for (int& x : fp.auxSources)
        x = 3;
    for (int t = 0; t < in.preset.params.Count(); ++t)
        if (const SynthParamTuple* tuple = in.preset.params[t])
            SetFloatValueFromTuple (*tuple, fp, a, p);

    state.insertStates.RemoveAllObjects();
    // A part without an engine root has no slots to hold effects.
    for (int k = 0; k < VDSP::VDSPAdaptor::kInsertSlotCount && a != nullptr && a->GetRoot() != nullptr; ++k)
    {
        VDSP::VDSPNodeAdaptorMod* slot = a->GetInsertSlot (k);
        if (slot == nullptr)
            continue;
        NodeStringState blank;
        blank.m_effectClass = "VDSPNodeBlank";
        blank.m_effectName = "(No Effect)";
        const NodeStringState* record = k < in.effectNodes.Count() && in.effectNodes[k] != nullptr ? in.effectNodes[k] : &blank;
        state.insertStates.AddObject (slot->CreateNodeStateFromStringState (*record, "VDSPNodeBlank").get());
    }

    state.nodeStates.RemoveAllObjects();
    VDSP::IDSPRoot* root = a != nullptr ? a->GetRoot() : nullptr;
    for (int k = 0; k < in.dspNodes.Count() && root != nullptr; ++k)
    {
        const VDSP::DSPStringState* record = in.dspNodes[k];
        if (record == nullptr)
            continue;
        VDSP::VDSPNode* target = nullptr;
        if (::strcasecmp (record->m_targetNodeName.CString(), "VMidiInRoot") == 0)
            target = root->GetMidiInRoot();
        else if (VDSP::IDSPGraph* graph = root->GetGraph())
            target = graph->NodeNamed (record->m_targetNodeName.CString());
        if (target == nullptr)
            continue;
        if (auto s = target->GetStateFromStrings (record); s.get() != nullptr)
            state.nodeStates.AddObject (s.get());
    }

    state.name = in.presetName;
    for (int i = 0; i < 5; ++i)
        state.perfName[i] = in.perfName[i];
    state.description = in.description;
    state.uuid = in.uuid;
    state.tags = in.tags;

    if (a == nullptr || a->GetRoot() == nullptr)
        return;
    const auto setAll = [&fp] (int index, float v) {
        fp.values[static_cast<size_t> (index)] = v;
        for (int k = 0; k < fp.nMods; ++k)
            fp.Depth (k, index) = v;
    };
    const int master = a->GetIndexForParamNamed ("MasterVolume");
    if (master > 0 && master < n && fp.values[static_cast<size_t> (master)] < 0.01f)
        setAll (master, 0.75f);
    const int arpPower = a->GetIndexForParamNamed ("GlobalArpPower");
    const int fxPower = a->GetIndexForParamNamed ("GlobalFxPower");
    if (in.preset.version <= 1930 && arpPower > 0 && arpPower < n)
    {
        setAll (arpPower, 1.0f);
        if (fxPower >= 0 && fxPower < n)
            setAll (fxPower, 1.0f);
    }
}

void SynthWendrimMulti::SetFloatValueFromTuple (const SynthParamTuple& tuple, SynthFloatPreset& fp, VDSP::VDSPAdaptor* a, int p)
{
    const char* name = tuple.name.CString();
    const char* value = tuple.val.CString();
    const auto prefixed = [name] (const char* prefix, int& slot) {
        const size_t len = std::strlen (prefix);
        if (::strncasecmp (name, prefix, len) != 0)
            return false;
        slot = std::atoi (name + len);
        return true;
    };
    VDSP::ITransmod* tm = a != nullptr && a->GetRoot() != nullptr ? a->GetRoot()->GetTransmod() : nullptr;
    const auto resolve = [tm, value] (int& into) {
        // A route without a source saves an empty name; it loads as none
        // again rather than keeping the default route.
        if (value[0] == 0)
        {
            into = -1;
            return;
        }
        int index = into;
        if (tm != nullptr && tm->GetModSourceIndexForName (value, index) >= 0)
            into = index;
    };
    int slot = 0;
    if (::strcasecmp (name, "VoiceCount") == 0)
    {
        fp.voiceCount = std::max (1, std::atoi (value));
        return;
    }
    if (::strcasecmp (name, "UnisonCount") == 0)
    {
        fp.unisonCount = std::max (1, std::atoi (value));
        return;
    }
    if (prefixed ("ModSource", slot))
    {
        if (slot >= 0 && slot < fp.nMods)
            resolve (fp.modRoute[0][static_cast<size_t> (slot)]);
        return;
    }
    if (prefixed ("ModScale", slot))
    {
        if (slot >= 0 && slot < fp.nMods)
            resolve (fp.modRoute[1][static_cast<size_t> (slot)]);
        return;
    }
    if (prefixed ("ModMute", slot))
    {
        if (slot >= 0 && slot < fp.nMods)
            fp.modMute[static_cast<size_t> (slot)] = std::atoi (value);
        return;
    }
    if (prefixed ("AuxModSource", slot))
    {
        if (slot >= 0 && slot < 16)
            resolve (fp.auxSources[slot]);
        return;
    }
    if (value[0] == 0 || a == nullptr)
        return;
    const int nParams = std::min (fp.ParamCount(), a->GetParameterCount());
    const int total = nParams * (fp.nMods + 1);
    if (total <= 0)
        return;
    const CParamManager& manager = paramManagers[static_cast<size_t> (p)];
    int cursor = fp.searchCursor;
    VString candidate;
    for (int tries = 0; tries < total; ++tries)
    {
        cursor = cursor + 1 >= total ? 0 : cursor + 1;
        fp.searchCursor = cursor;
        if (cursor < nParams)
        {
            a->GetParameterName (cursor, candidate);
            if (std::strcmp (candidate.CString(), name) != 0)
                continue;
            if (manager.IsSlotLocked (cursor))
                continue;
            const VDSP::SPortControlIn* port = a->GetControlInPort (cursor);
            float v = port != nullptr ? port->ConvertFromText01Exact (value, VDSP::VDSPPortConvert::kExact)
                                      : static_cast<float> (std::atof (value));
            v = VDSP::ValueWritingText (v, value, [a, cursor] (float x) {
                VDSP::SParameterInfo info;
                info.m_valueSupplied = 1;
                info.m_index = cursor;
                info.m_value01 = x;
                a->GetParameterInformation (info, VDSP::VDSPPortConvert::kExact);
                return std::string (info.m_text);
            });
            fp.values[static_cast<size_t> (cursor)] = v;
            for (int k = 0; k < fp.nMods; ++k)
                fp.Depth (k, cursor) = v;
            return;
        }
        const int q = cursor - nParams;
        const int param = q / fp.nMods, k = q % fp.nMods;
        a->GetParameterName (param, candidate);
        char depthName[160];
        std::snprintf (depthName, sizeof (depthName), "%sMod%d", candidate.CString(), k + 1);
        if (std::strcmp (depthName, name) != 0)
            continue;
        const VDSP::SPortControlIn* port = a->GetControlInPort (param);
        float v = 0.0f;
        if (std::strncmp (value, "!!", 2) == 0)
            v = static_cast<float> (std::atof (value + 2));
        else
        {
            v = port != nullptr ? port->ConvertFromText01Exact (value, VDSP::VDSPPortConvert::kExact) : static_cast<float> (std::atof (value));
            v = VDSP::ValueWritingText (v, value, [a, param, k] (float x) {
                VDSP::SParameterInfo info;
                info.m_valueSupplied = 1;
                info.m_index = param;
                info.m_value01 = x;
                a->GetParameterInformationMod (k, info, VDSP::VDSPPortConvert::kExact, false);
                return std::string (info.m_text);
            });
        }
        fp.Depth (k, param) = v;
        return;
    }
}

void SynthWendrimMulti::UIRequestPublishStateToDSP()
{
    const bool wasBusy = suppressDisplayUpdate;
    suppressDisplayUpdate = true;
    const std::string resources = lastPath + ".resources";
    for (int p = 0; p < kPads; ++p)
    {
        VDSP::VDSPAdaptor* a = adaptors[static_cast<size_t> (p)];
        SynthFloatState& state = padFloatStates[p];
        CParamManager& manager = paramManagers[static_cast<size_t> (p)];
        if (a == nullptr)
            continue;
        VDSP::IDSPRoot* root = a->GetRoot();
        if (root != nullptr)
        {
            if (VDSP::VMidiInRoot* midi = root->GetMidiInRoot())
                midi->SetResourcePath (1, resources.c_str());
            if (VDSP::IDSPGraph* graph = root->GetGraph())
                graph->UpdateResourcePaths();
        }
        for (int k = 1; k <= std::min (6, state.insertStates.Count()); ++k)
        {
            SlotNodeState* s = state.insertStates[k - 1];
            if (s == nullptr || s->GetNode() == nullptr)
                continue;
            manager.AttachDevice (k, s, nullptr);
            if (VDSP::VDSPNodeAdaptorMod* slot = a->GetInsertSlot (k - 1))
                slot->PublishNode (s);
        }
        const bool immediate = processCallCount == 0;
        for (int k = 0; k < state.nodeStates.Count(); ++k)
        {
            VDSP::DSPNodeState* s = state.nodeStates[k];
            if (s != nullptr && s->m_node != nullptr) // a state whose node is gone is skipped
                s->m_node->PublishState (s, immediate);
        }
        for (int i = 0; i < state.preset.ParamCount() && i < manager.ParamCount(); ++i)
            if (! manager.IsSlotLocked (i))
                manager.Slot (i).hostValue = manager.Slot (i).deviceValue = state.preset.values[static_cast<size_t> (i)];
    }
    stateFlushCountdown = 3;
    if (processCallCount == 0)
    {
        // No block has run: the parameters go to the engine now, as the
        // watchdog's tick would do only hundreds of milliseconds later, so
        // that a render starting at once plays the state from its first sample.
        watchdogCounter = 999;
        stateFlushCountdown = 2;
        WatchdogTimer();
    }
    suppressDisplayUpdate = wasBusy;
    updateDisplay();
}

void SynthWendrimMulti::CopyFloatsToDSP()
{
    for (int p = 0; p < kPads; ++p)
    {
        VDSP::VDSPAdaptor* a = adaptors[static_cast<size_t> (p)];
        if (a == nullptr || a->GetRoot() == nullptr)
            continue;
        const SynthFloatState& state = padFloatStates[p];
        const SynthFloatPreset& fp = state.preset;
        const CParamManager& manager = paramManagers[static_cast<size_t> (p)];
        a->GetSettings().SetParameterValue (0, static_cast<float> (fp.voiceCount));
        a->GetSettings().SetParameterValue (1, static_cast<float> (fp.unisonCount));
        if (VDSP::ITransmod* tm = a->GetRoot()->GetTransmod())
        {
            for (int k = 0; k < fp.nMods && k < tm->GetModCount(); ++k)
            {
                if (manager.IsModSlotLocked (k))
                    continue;
                tm->SetModSourceIndex (0, k, fp.modRoute[0][static_cast<size_t> (k)]);
                tm->SetModSourceIndex (1, k, fp.modRoute[1][static_cast<size_t> (k)]);
                tm->SetModSourceMute (k, fp.modMute[static_cast<size_t> (k)]);
            }
            for (int x = 0; x < 16; ++x)
                tm->SetAuxModSourceIndex (x, fp.auxSources[x]);
            a->GetRoot()->SetModSources();
        }
        const int n = std::min (fp.ParamCount(), a->GetParameterCount());
        for (int i = 0; i < n; ++i)
        {
            if (manager.IsSlotLocked (i))
                continue;
            a->SetParameterValue01 (i, fp.values[static_cast<size_t> (i)]);
            for (int k = 0; k < fp.nMods; ++k)
                if (! manager.IsModSlotLocked (k))
                    a->SetParameterValueMod01 (i, k, fp.Depth (k, i));
        }
        for (int k = 0; k < state.nodeStates.Count(); ++k)
        {
            VDSP::DSPNodeState* s = state.nodeStates[k];
            if (s != nullptr && s->m_node != nullptr)
                s->m_node->DSPEngineUpdateState();
        }
    }
}

void SynthWendrimMulti::CopyFloatsToDSPFast()
{
    for (int p = 0; p < kPads; ++p)
    {
        VDSP::VDSPAdaptor* a = adaptors[static_cast<size_t> (p)];
        if (a == nullptr || a->GetRoot() == nullptr)
            continue;
        const SynthFloatPreset& fp = padFloatStates[p].preset;
        const int n = std::min (fp.ParamCount(), a->GetParameterCount());
        for (int i = 0; i < n; ++i)
        {
            if (paramManagers[static_cast<size_t> (p)].IsSlotLocked (i))
                continue;
            a->GetRoot()->SetParameterFast (i, fp.values[static_cast<size_t> (i)]);
            for (int k = 0; k < fp.nMods; ++k)
                a->GetRoot()->SetParameterFastMod (k, i, fp.Depth (k, i));
        }
    }
}

void SynthWendrimMulti::UIUpdateAfterStateFlush()
{
    const bool wasBusy = suppressDisplayUpdate;
    suppressDisplayUpdate = true;
    for (auto& m : paramManagers)
        m.UpdateAll();
    suppressDisplayUpdate = wasBusy;
    updateDisplay();
}

void SynthWendrimMulti::RebindState (SynthFloatState& state, int, int p)
{
    VDSP::VDSPAdaptor* a = adaptors[static_cast<size_t> (p)];
    VDSP::IDSPGraph* graph = a != nullptr && a->GetRoot() != nullptr ? a->GetRoot()->GetGraph() : nullptr;
    for (int k = 0; k < state.nodeStates.Count(); ++k)
    {
        VDSP::DSPNodeState* s = state.nodeStates[k];
        if (s == nullptr || s->m_node == nullptr)
            continue;
        const VString* name = s->m_node->GetDisplayName();
        s->m_node = graph != nullptr && name != nullptr ? graph->NodeNamed (name->CString()) : nullptr;
    }
}

//==============================================================================
// Chunks and programs
//==============================================================================
std::string SynthWendrimMulti::newUuid()
{
    std::string id = juce::Uuid().toString().toStdString(); // 32 lower-case hex digits, no dashes
    if (id.size() == 32)
    {
        id[12] = '4';
        static const char variant[] = "89ab";
        id[16] = variant[std::strtol (id.substr (16, 1).c_str(), nullptr, 16) & 3];
    }
    return id;
}

void SynthWendrimMulti::setProgramNameText (const std::string& name)
{
    programNameText = name;
    std::snprintf (programName, sizeof (programName), "%s", name.c_str());
}

bool SynthWendrimMulti::WriteStateDocument (VString& text)
{
    VFoundation::VXMLFile file;
    if (! file.WriteFileToString (text, "root"))
        return false;
    if (stateFlushCountdown == 0)
        for (int p = 0; p < kPads; ++p)
        {
            CopyDSPToFloats (padFloatStates[p], p);
            SaveFloatStateToStringState (padFloatStates[p], padStringStates[p], p);
        }
    if (uuid.Length() == 0)
        uuid = newUuid().c_str();
    const VString empty ("");
    file.WriteAttribute ("version", VFoundation::VApp::GetModuleVersionString());
    file.WriteAttribute ("uuid", uuid);
    file.SerializeAttribute ("description", description, empty);
    file.SerializeAttribute ("tags", tags, empty);
    // The whole name is kept, so that names past the host's 23 characters
    // still find their patch on reload.
    VString saveName (programNameText.c_str());
    file.WriteObject ("savePatchName", saveName);
    VString last (lastPath.c_str());
    file.SerializeAttribute ("lastpath", last, empty);
    if (VDSP::VDSPAdaptor* a = adaptors[1]; a != nullptr)
    {
        const auto set = [this] (const char* key, const std::string& value) {
            if (! ioMap.Replace (key, value.c_str()))
                ioMap.Add (key, value.c_str());
        };
        set ("OversampleRealtime", std::to_string (a->GetOversampleRealtime()));
        set ("OversampleRender", std::to_string (a->GetOversampleRender()));
        VDSP::VMidiInRoot* midi = a->GetRoot() != nullptr ? a->GetRoot()->GetMidiInRoot() : nullptr;
        set ("Microtuning", midi != nullptr ? midi->GetMicrotuningName().CString() : "");
    }
    file.WriteObject ("io", ioMap);
    char key[32];
    for (int p = 0; p < kPads; ++p)
    {
        std::snprintf (key, sizeof (key), "synth_state_slot_%d", p + 1);
        file.WriteObject (key, padStringStates[p]);
    }
    file.CloseFile();
    return text.Length() > 0;
}

int SynthWendrimMulti::getChunk (void** data, int)
{
    try
    {
        VString text;
        if (! WriteStateDocument (text))
            return 0;
        keepChunk (new VFoundation::VData (text.CString(), static_cast<unsigned long> (text.Length())));
        if (data != nullptr)
            *data = chunkData->Bytes();
        return static_cast<int> (chunkData->Length());
    }
    catch (...)
    {
        logError ("the engine state could not be saved");
        return 0;
    }
}

namespace
{
std::mutex& trustedFoldersLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<std::string>& trustedFolders()
{
    static std::vector<std::string> folders;
    return folders;
}
} // namespace

void SynthWendrimMulti::AddTrustedPresetFolder (const std::string& folder)
{
    if (folder.empty())
        return;
    const std::lock_guard<std::mutex> guard (trustedFoldersLock());
    auto& folders = trustedFolders();
    if (std::find (folders.begin(), folders.end(), folder) == folders.end())
        folders.push_back (folder);
}

bool SynthWendrimMulti::IsOwnPath (const std::string& path)
{
    char resolved[PATH_MAX];
    if (::realpath (path.c_str(), resolved) == nullptr)
        return false;
    const std::string target = resolved;
    const std::string roots[] = { GetBasePath(), GetUserFilesPath(), patchManager.userRoot, patchManager.factoryRoot };
    for (const auto& root : roots)
    {
        char r[PATH_MAX];
        if (root.empty() || ::realpath (root.c_str(), r) == nullptr)
            continue;
        const std::string base = r;
        if (target == base || (target.size() > base.size() && target.compare (0, base.size(), base) == 0 && target[base.size()] == '/'))
            return true;
    }
    std::vector<std::string> extra (patchManager.customPaths.begin(), patchManager.customPaths.end());
    {
        const std::lock_guard<std::mutex> guard (trustedFoldersLock());
        extra.insert (extra.end(), trustedFolders().begin(), trustedFolders().end());
    }
    for (const auto& custom : extra)
    {
        char r[PATH_MAX];
        if (::realpath (custom.c_str(), r) == nullptr)
            continue;
        const std::string base = r;
        if (target == base || (target.size() > base.size() && target.compare (0, base.size(), base) == 0 && target[base.size()] == '/'))
            return true;
    }
    return false;
}

bool SynthWendrimMulti::readStateDocument (VFoundation::VXMLFile& file, std::string& savedName)
{
    uuid = "";
    description = "";
    tags = "";
    const VString empty ("");
    const char* ignored = nullptr;
    file.ReadAttribute ("version", ignored);
    file.SerializeAttribute ("uuid", uuid, empty);
    file.SerializeAttribute ("description", description, empty);
    file.SerializeAttribute ("tags", tags, empty);
    VString name ("");
    file.ReadObject ("savePatchName", name);
    savedName = name.CString();
    VString last ("");
    file.SerializeAttribute ("lastpath", last, empty);
    lastPath = last.CString();
    VFoundation::VStringMap io ("io");
    if (file.ReadObject ("io", io))
    {
        ioMap.RemoveAllItems();
        file.ReadObject ("io", ioMap);
    }
    char key[32];
    for (int p = 0; p < kPads; ++p)
    {
        paramManagers[static_cast<size_t> (p)].ClearAllLocks();
        std::snprintf (key, sizeof (key), "synth_state_slot_%d", p + 1);
        SynthStringState loaded;
        if (file.ReadObject (key, loaded))
        {
            padStringStates[p] = loaded;
            LoadFloatStateFromStringState (padStringStates[p], padFloatStates[p], p);
        }
    }
    UIRequestPublishStateToDSP();
    if (processCallCount == 0)
    {
        ScopedDownwardRounding rounding;
        watchdogCounter = 999;
        stateFlushCountdown = 2;
        WatchdogTimer();
    }
    return true;
}

int SynthWendrimMulti::setChunk (void* data, int size, int index)
{
    try
    {
        currentPresetPath.clear();
        if (data == nullptr || size < 10)
            return 0;
        std::string savedName;
        bool loaded = false;
        if (size <= 39)
        {
            const std::string id = chunkText (data, size);
            uuid = id.c_str();
            const char* resolved = QUIBB_Soundpacks_GetFilePathFromUID_VST != nullptr
                                       ? QUIBB_Soundpacks_GetFilePathFromUID_VST (getAeffect(), id.c_str())
                                       : nullptr;
            if (resolved != nullptr)
            {
                VFoundation::VLog::TraceDebug ("Resolved UID %s to path %s\n", id.c_str(), resolved);
                lastPath = resolved;
                LoadMultiPresetFromFile (resolved);
                return 0;
            }
            VFoundation::VLog::TraceDebug ("setChunk with unrecognised UID? (arg: %s)\n", id.c_str());
        }
        if (size > 4095)
        {
            // A saved-state document (or, with a pad index, a pad preset),
            // read straight from the host's bytes.
            VFoundation::VXMLFile file;
            VString text (std::string (static_cast<const char*> (data), static_cast<size_t> (size)).c_str());
            if (! file.ReadFileFromString (text, "root"))
            {
                logError ("a state chunk of " + juce::String (size) + " bytes could not be read");
                return 0;
            }
            if (index >= 1000)
            {
                VFoundation::VLog::TraceDebug ("Ombrelith: setChunk on slot %d\n", index);
                if (index - 1000 > 15)
                    return 0;
                loaded = loadPadDocument (file, nullptr, index - 1000);
            }
            else
                loaded = readStateDocument (file, savedName);
        }
        else
        {
            const std::string path = chunkText (data, size);
            if (! IsOwnPath (path))
            {
                logError ("a chunk naming a path outside the engine's folders was ignored");
                return 0;
            }
            if (pathExists (path, true))
            {
                VFoundation::VLog::TraceDebug ("Ombrelith: setChunk adding directory path: %s\n", path.c_str());
                patchManager.AddCustomPath (path.c_str());
                patchManager.RescanPatches();
                effect.numPrograms = static_cast<int> (patchManager.patches.size());
                rebindProgramIndex();
                return 0;
            }
            VFoundation::VLog::TraceDebug ("Ombrelith: setChunk using file at path: %s\n", path.c_str());
            if (index <= 1)
            {
                lastPath = path;
                LoadMultiPresetFromFile (path.c_str());
                currentPresetPath = path;
                setProgramNameText (fileStem (currentPresetPath));
                rebindProgramIndex();
                return 0;
            }
            if (index >= 1000)
            {
                VFoundation::VLog::TraceDebug ("Ombrelith: setChunk on slot %d\n", index);
                if (index - 1000 > 15)
                    return 0;
                loaded = LoadOnePresetFromFile (path.c_str(), index - 1000);
            }
            else
            {
                VFoundation::VXMLFile file;
                if (! file.OpenFileForRead (path.c_str(), "root"))
                {
                    logError ("the state file named by a chunk could not be read");
                    return 0;
                }
                loaded = readStateDocument (file, savedName);
            }
        }
        if (! loaded)
            logError ("a chunk could not be loaded");
        if (! savedName.empty())
        {
            currentPresetPath = savedName;
            setProgramNameText (savedName);
        }
        else
            setProgramNameText (fileStem (currentPresetPath));
        rebindProgramIndex();
        return 0;
    }
    catch (...)
    {
        logError ("a chunk could not be loaded");
        return 0;
    }
}

bool SynthWendrimMulti::getProgramNameIndexed (int, int i, char* text)
{
    if (text == nullptr)
        return false;
    if (i == programIndex)
    {
        std::snprintf (text, 24, "%s", programNameText.c_str());
        return true;
    }
    if (static_cast<unsigned> (i) < patchManager.patches.size() && patchManager.patches[static_cast<size_t> (i)].get() != nullptr)
    {
        std::snprintf (text, 24, "%s", patchManager.patches[static_cast<size_t> (i)]->name.c_str());
        return true;
    }
    text[0] = 0;
    return false;
}

int SynthWendrimMulti::rebindProgramIndex()
{
    programIndex = -1;
    for (size_t i = 0; i < patchManager.patches.size(); ++i)
        if (patchManager.patches[i].get() != nullptr && patchManager.patches[i]->name == programNameText)
        {
            programIndex = static_cast<int> (i);
            break;
        }
    if (programIndex == -1)
    {
        VFoundation::VLog::TraceDebug ("Ombrelith couldn't find program %s in index table.\n", programNameText.c_str());
        programIndex = 0;
    }
    effect.numPrograms = static_cast<int> (patchManager.patches.size());
    return effect.numPrograms;
}

//==============================================================================
// Kits and pads
//==============================================================================
bool SynthWendrimMulti::readKit (const std::string& path, SynthStringState* records)
{
    if (! pathExists (path, false))
        return false;
    VFoundation::VXMLFile file;
    if (! file.OpenFileForRead (path.c_str(), "root"))
        return false;
    char key[32];
    for (int k = 0; k < kPads; ++k)
    {
        std::snprintf (key, sizeof (key), "SynthStates%d", k);
        file.ReadObject (key, records[k]);
    }
    return true;
}

void SynthWendrimMulti::LoadMultiPresetFromFile (const char* path)
{
    uuid = "";
    description = "";
    tags = "";
    if (path == nullptr)
        return;
    VFoundation::VXMLFile file;
    if (! file.OpenFileForRead (path, "root"))
    {
        logError (juce::String ("kit file could not be read: ") + path);
        return;
    }
    lastPath = path;
    const VString empty ("");
    file.SerializeAttribute ("uuid", uuid, empty);
    file.SerializeAttribute ("description", description, empty);
    file.SerializeAttribute ("tags", tags, empty);
    const int nParams = adaptors[1] != nullptr ? adaptors[1]->GetParameterCount() : 0;
    char key[32];
    for (int k = 0; k < kPads; ++k)
    {
        SynthStringState record;
        std::snprintf (key, sizeof (key), "SynthStates%d", k);
        file.ReadObject (key, record);
        padStringStates[k] = record;
        padFloatStates[k] = lastAppliedState;
        padFloatStates[k].preset.ResetModulation (nParams, modSlotCount);
        LoadFloatStateFromStringState (record, padFloatStates[k], k);
    }
    setProgramNameText (fileStem (path));
    suppressDisplayUpdate = true;
    UIRequestPublishStateToDSP();
    suppressDisplayUpdate = false;
    updateDisplay();
    rebindProgramIndex();
}

bool SynthWendrimMulti::SaveMultiPreset (const char* path)
{
    if (path == nullptr)
        return false;
    if (stateFlushCountdown == 0)
        for (int p = 0; p < kPads; ++p)
        {
            CopyDSPToFloats (padFloatStates[p], p);
            SaveFloatStateToStringState (padFloatStates[p], padStringStates[p], p);
        }
    if (uuid.Length() == 0)
        uuid = newUuid().c_str();
    VFoundation::VXMLFile file;
    if (! file.OpenFileForWrite (path, "root", nullptr))
    {
        logError (juce::String ("kit file could not be written: ") + path);
        return false;
    }
    const VString empty ("");
    file.WriteAttribute ("version", VFoundation::VApp::GetModuleVersionString());
    file.WriteAttribute ("uuid", uuid);
    file.SerializeAttribute ("description", description, empty);
    file.SerializeAttribute ("tags", tags, empty);
    char key[32];
    for (int k = 0; k < kPads; ++k)
    {
        std::snprintf (key, sizeof (key), "SynthStates%d", k);
        file.WriteObject (key, padStringStates[k]);
    }
    return file.CloseFile();
}

bool SynthWendrimMulti::SaveOnePresetToFile (const char* path, int pad)
{
    if (path == nullptr || pad < 0 || pad >= kPads)
        return false;
    if (stateFlushCountdown == 0)
    {
        CopyDSPToFloats (padFloatStates[pad], pad);
        SaveFloatStateToStringState (padFloatStates[pad], padStringStates[pad], pad);
    }
    SynthStringState& s = padStringStates[pad];
    if (s.uuid.Length() == 0)
        s.uuid = newUuid().c_str();
    // Every value is made safe for the metadata text: none can add or break
    // an attribute of the root.
    const std::string meta = "uuid=" + attributeSafe (s.uuid.CString()) + ";name=" + attributeSafe (s.presetName.CString())
                             + ";version=" + attributeSafe (VFoundation::VApp::GetModuleVersionString())
                             + ";tags=" + attributeSafe (s.tags.CString())
                             + ";description=" + attributeSafe (s.description.CString());
    VFoundation::VXMLFile file;
    if (! file.OpenFileForWrite (path, "root", meta.c_str()))
    {
        logError (juce::String ("pad preset could not be written: ") + path);
        return false;
    }
    file.WriteObject (nullptr, s);
    return file.CloseFile();
}

bool SynthWendrimMulti::loadPadDocument (VFoundation::VXMLFile& file, const char* nameSource, int pad)
{
    for (int p = 0; p < kPads; ++p)
        CopyDSPToFloats (padFloatStates[p], p);
    undoPointPending = 0;
    CParamManager& manager = paramManagers[static_cast<size_t> (pad)];
    manager.ClearMorphExclude();
    SynthFloatState& state = padFloatStates[pad];
    const std::vector<float> saved = state.preset.values; // bounded by the part's own count
    state = lastAppliedState;
    for (int i = 0; i < static_cast<int> (saved.size()) && i < state.preset.ParamCount() && i < manager.ParamCount(); ++i)
        if (manager.IsSlotLocked (i))
            state.preset.values[static_cast<size_t> (i)] = saved[static_cast<size_t> (i)];
    state.preset.ResetModulation (state.preset.ParamCount(), state.preset.nMods);
    SynthStringState local;
    const bool read = file.ReadObject (nullptr, local);
    if (read)
    {
        if (nameSource != nullptr)
            UpdatePresetNameFromFile (local, nameSource);
        LoadFloatStateFromStringState (local, state, pad);
    }
    UIRequestPublishStateToDSP();
    return read;
}

bool SynthWendrimMulti::LoadQuickPreset (int, const char* path, bool keepCurrent, int pad)
{
    if (path == nullptr || pad < 0 || pad >= kPads)
        return false;
    CParamManager& manager = paramManagers[static_cast<size_t> (pad)];
    manager.ClearMorphExclude();
    SynthFloatState& state = padFloatStates[pad];
    const std::vector<float> saved = state.preset.values; // bounded by the part's own count
    if (keepCurrent)
        CopyDSPToFloats (state, pad);
    else
    {
        state = lastAppliedState;
        for (int i = 0; i < static_cast<int> (saved.size()) && i < state.preset.ParamCount() && i < manager.ParamCount(); ++i)
            if (manager.IsSlotLocked (i))
                state.preset.values[static_cast<size_t> (i)] = saved[static_cast<size_t> (i)];
    }
    state.preset.ResetModulation (state.preset.ParamCount(), state.preset.nMods);
    VFoundation::VXMLFile file;
    if (! pathExists (path, false) || ! file.OpenFileForRead (path, "root"))
        return false;
    SynthStringState local;
    if (! file.ReadObject (nullptr, local))
        return false;
    UpdatePresetNameFromFile (local, path);
    LoadFloatStateFromStringState (local, state, pad);
    return true;
}

bool SynthWendrimMulti::LoadOnePresetFromFile (const char* path, int pad)
{
    if (path == nullptr || pad < 0 || pad >= kPads)
        return false;
    lastPadPresetPath = path;
    for (int p = 0; p < kPads; ++p)
        CopyDSPToFloats (padFloatStates[p], p);
    undoPointPending = 0;
    const bool loaded = LoadQuickPreset (0, path, false, pad);
    if (! loaded)
        logError (juce::String ("pad preset could not be read: ") + path);
    UIRequestPublishStateToDSP();
    return loaded;
}

bool SynthWendrimMulti::ApplyDefaultPreset (int pad)
{
    paramManagers[static_cast<size_t> (pad)].ClearMorphExclude();
    std::string extension = engineName();
    std::transform (extension.begin(), extension.end(), extension.begin(), [] (unsigned char c) { return static_cast<char> (std::tolower (c)); });
    const std::string path = GetResourcePath() + "/default." + extension;
    LoadQuickPreset (0, path.c_str(), true, pad);
    lastAppliedState = padFloatStates[pad];
    return true;
}

void SynthWendrimMulti::UpdatePresetNameFromFile (SynthStringState& state, const char* path)
{
    state.presetName = fileStem (path != nullptr ? path : "").c_str();
}

VDSP::VDSPNode* SynthWendrimMulti::GetNodeNamed (int part, const char* name)
{
    if (part < 0 || part >= kPads || adaptors[static_cast<size_t> (part)] == nullptr)
        return nullptr;
    VDSP::IDSPRoot* root = adaptors[static_cast<size_t> (part)]->GetRoot();
    VDSP::IDSPGraph* graph = root != nullptr ? root->GetGraph() : nullptr;
    return graph != nullptr ? graph->NodeNamed (name) : nullptr;
}

//==============================================================================
// Drum-kit interface
//==============================================================================
bool SynthWendrimMulti::AddSamplePathToDatabase (const std::string& path, bool makeDefault) noexcept
{
    try
    {
        if (! pathExists (path, true))
        {
            logError ("sample folder does not exist: " + juce::String (path));
            return false;
        }
        VDSP::VOscDrumRomple::GetDB()->AddPath (path.c_str(), makeDefault);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool SynthWendrimMulti::RescanSamplePaths() noexcept
{
    try
    {
        VDSP::VOscDrumRomple::GetDB()->Rescan();
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool SynthWendrimMulti::GetNameOfPadInKit (const std::string& kitPath, int pad, std::string& name) noexcept
{
    try
    {
        if (static_cast<unsigned> (pad) >= kPads)
            return false;
        SynthStringState records[kPads];
        if (! readKit (kitPath, records))
            return false;
        name = records[pad].presetName.CString();
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool SynthWendrimMulti::LoadPadFromKitToPad (const std::string& kitPath, int sourcePad, int targetPad, bool, bool) noexcept
{
    try
    {
        if (static_cast<unsigned> (sourcePad) >= kPads || static_cast<unsigned> (targetPad) >= kPads)
            return false;
        SynthStringState records[kPads];
        if (! readKit (kitPath, records))
            return false;
        padStringStates[targetPad] = records[sourcePad];
        padFloatStates[targetPad] = lastAppliedState;
        const int nParams = adaptors[1] != nullptr ? adaptors[1]->GetParameterCount() : 0;
        padFloatStates[targetPad].preset.ResetModulation (nParams, modSlotCount);
        LoadFloatStateFromStringState (records[sourcePad], padFloatStates[targetPad], targetPad);
        suppressDisplayUpdate = true;
        UIRequestPublishStateToDSP();
        suppressDisplayUpdate = false;
        updateDisplay();
        return true;
    }
    catch (...)
    {
        suppressDisplayUpdate = false;
        return false;
    }
}

bool SynthWendrimMulti::LoadKit (const std::string& path, bool) noexcept
{
    try
    {
        SynthStringState probe[kPads];
        if (! readKit (path, probe))
        {
            logError ("kit could not be read: " + juce::String (path));
            return false;
        }
        LoadMultiPresetFromFile (path.c_str());
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool SynthWendrimMulti::SaveKit (const std::string& path, bool) noexcept
{
    try
    {
        return SaveMultiPreset (path.c_str());
    }
    catch (...)
    {
        return false;
    }
}

bool SynthWendrimMulti::LoadPad (const std::string& path, int pad, bool) noexcept
{
    try
    {
        if (static_cast<unsigned> (pad) >= kPads)
            return false;
        return LoadOnePresetFromFile (path.c_str(), pad);
    }
    catch (...)
    {
        return false;
    }
}

bool SynthWendrimMulti::SavePad (const std::string& path, int pad, bool) noexcept
{
    try
    {
        if (static_cast<unsigned> (pad) >= kPads)
            return false;
        return SaveOnePresetToFile (path.c_str(), pad);
    }
    catch (...)
    {
        return false;
    }
}

std::string SynthWendrimMulti::GetNameOfPad (int pad) noexcept
{
    try
    {
        return static_cast<unsigned> (pad) < kPads ? std::string (padFloatStates[pad].name.CString()) : std::string();
    }
    catch (...)
    {
        return {};
    }
}

std::string SynthWendrimMulti::GetUUIDOfPad (int pad) noexcept
{
    try
    {
        return static_cast<unsigned> (pad) < kPads ? std::string (padFloatStates[pad].uuid.CString()) : std::string();
    }
    catch (...)
    {
        return {};
    }
}
} // namespace SynthEngine
