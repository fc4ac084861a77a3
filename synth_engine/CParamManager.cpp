#include "synth_engine/CParamManager.h"

#include "synth_engine/VIAudioEffectX.h"
#include "dsp/framework/VDSPPort.h"
#include "foundation/SString.h"
#include "foundation/VLog.h"
#include "foundation/VXMLFile.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace SynthEngine
{
V_IMPLEMENT_CLASS (CParamInfo, VFoundation::VObject)
V_IMPLEMENT_CLASS (CParamManager, VFoundation::VObject)

void CParamInfo::SerializeAsXML (VFoundation::VXMLFile& file)
{
    if (file.IsSaving() && binding != nullptr)
    {
        VFoundation::VString name = binding->displayName;
        file.WriteAttribute ("ParamName", name);
    }
    file.SerializeAttribute ("Lock", lock, 0);
    file.SerializeAttribute ("ControllerNum2D", controllerNum2D, -1);
    file.SerializeAttribute ("ControllerNum5D", controllerNum5D, -1);
    VDSP::VDSPPortConvert* convert = binding != nullptr && binding->port != nullptr ? binding->port->GetConvert() : nullptr;
    if (convert != nullptr)
    {
        snapMode = convert->GetSnapMode();
        file.SerializeAttribute ("SnapMode", snapMode, 0);
        if (file.IsLoading())
            convert->SetSnapMode (snapMode);
    }
}

CParamManager::CParamManager() : VObject (TheClass()), resync (static_cast<size_t> (kSlotCount))
{
    std::fill (std::begin (learn2D), std::end (learn2D), -1);
    std::fill (std::begin (learn5D), std::end (learn5D), -1);
    for (std::uint32_t i = 0; i < kQueueSize; ++i)
        queue[i].sequence.store (i, std::memory_order_relaxed);
}

CParamManager::~CParamManager() = default;

void CParamManager::Init (DIZeruv::VIAudioEffectX* e, IParamClient* c)
{
    effect = e;
    client = c;
    devices.resize (kDeviceCount, nullptr);
    params.resize (kSlotCount);
}

bool CParamManager::use5D() const
{
    if (effect == nullptr)
        return false;
    char name[256] = {};
    effect->getProgramName (name, true);
    name[255] = 0;
    return std::strstr (name, "5D") != nullptr;
}

int CParamManager::LearnedSlot (int controller, bool table5D) const
{
    if (controller < 0 || controller >= kControllers)
        return -1;
    return table5D ? learn5D[controller] : learn2D[controller];
}

int CParamManager::ResolveSlot (IParamDataSource* source, int local) const
{
    const auto it = sourceDevices.find (source);
    if (it == sourceDevices.end())
        return -1;
    const int slot = it->second == 0 ? local : local + it->second * kDeviceSlots + 416;
    return slot >= 0 && slot < static_cast<int> (params.size()) ? slot : -1;
}

bool CParamManager::ResolveDevice (int slot, VDSP::IDSPAdaptor2*& device, int& local) const
{
    device = nullptr;
    local = -1;
    if (slot < 0 || slot >= kSlotCount || devices.size() < kDeviceCount)
        return false;
    int d = 0;
    if (slot < kDevice0Slots)
        local = slot;
    else
    {
        d = (slot - kDevice0Slots) / kDeviceSlots + 1;
        local = (slot - kDevice0Slots) % kDeviceSlots;
    }
    device = devices[static_cast<size_t> (d)];
    return device != nullptr && local < device->GetParameterCount();
}

void CParamManager::refreshRange (int device, IParamDataSource* source, bool values)
{
    VDSP::IDSPAdaptor2* adaptor = devices[static_cast<size_t> (device)];
    const int start = rangeStart (device), size = rangeSize (device);
    for (int i = 0; i < size; ++i)
    {
        CParamInfo& p = params[static_cast<size_t> (start + i)];
        const bool inDevice = adaptor != nullptr && i < adaptor->GetParameterCount();
        if (values)
        {
            p.hostValue = p.deviceValue = inDevice ? adaptor->GetParameterValue01 (i) : 0.0f;
            if (inDevice)
                p.snapMode = adaptor->GetParameterSnapMode (i);
        }
        p.binding = inDevice && source != nullptr ? source->GetParamBinding (i) : nullptr;
    }
}

void CParamManager::AttachDevice (int device, VDSP::IDSPAdaptor2* adaptor, IParamDataSource* source)
{
    if (device < 0 || device >= kDeviceCount || devices.size() < kDeviceCount)
        return;
    sourceDevices[source] = device;
    devices[static_cast<size_t> (device)] = adaptor;
    if (source != nullptr)
        source->SetParamManager (this);
    refreshRange (device, source, true);
    if (effect != nullptr)
        effect->updateDisplay();
}

void CParamManager::DetachDevice (int device)
{
    if (device < 0 || device >= kDeviceCount || devices.size() < kDeviceCount)
        return;
    devices[static_cast<size_t> (device)] = nullptr;
    refreshRange (device, nullptr, true);
}

void CParamManager::AttachDeviceEditor (int device, IParamDataSource* source)
{
    if (device < 0 || device >= kDeviceCount || devices.size() < kDeviceCount)
        return;
    sourceDevices[source] = device;
    if (source != nullptr)
        source->SetParamManager (this);
    if (devices[static_cast<size_t> (device)] == nullptr)
        return;
    if (source != nullptr)
        refreshRange (device, source, false);
    if (effect != nullptr)
        effect->updateDisplay();
}

void CParamManager::DetachDeviceEditor (int device)
{
    if (device < 0 || device >= kDeviceCount || params.empty())
        return;
    const int start = rangeStart (device);
    for (int i = 0; i < rangeSize (device); ++i)
        params[static_cast<size_t> (start + i)].binding = nullptr;
}

void CParamManager::ClearBindings (int device)
{
    if (params.empty())
    {
        VFoundation::VLog::Trace ("CParamManager::ClearBindings called before it was inited");
        return;
    }
    DetachDeviceEditor (device);
}

//==============================================================================
bool CParamManager::push (int slot, float value, float value2, int scope)
{
    std::uint32_t pos = queueWrite.load (std::memory_order_relaxed);
    for (;;)
    {
        QueueRecord& r = queue[pos % kQueueSize];
        const std::uint32_t seq = r.sequence.load (std::memory_order_acquire);
        const auto diff = static_cast<std::int32_t> (seq - pos);
        if (diff == 0)
        {
            if (queueWrite.compare_exchange_weak (pos, pos + 1, std::memory_order_relaxed))
            {
                r.index = slot;
                r.value = value;
                r.value2 = value2;
                r.scope = scope;
                r.sequence.store (pos + 1, std::memory_order_release);
                return true;
            }
        }
        else if (diff < 0)
        {
            // Full: the slot is brought in line with its latest value after the drain.
            if (slot >= 0 && slot < kSlotCount)
            {
                resync[static_cast<size_t> (slot)].store (1, std::memory_order_release);
                resyncPending.store (true, std::memory_order_release);
            }
            if (overflowed.fetch_add (1) == 0)
                VFoundation::VLog::Trace ("CParamManager: edit queue full, values resynchronised after the drain\n");
            return false;
        }
        else
            pos = queueWrite.load (std::memory_order_relaxed);
    }
}

void CParamManager::SetParameterHost (int slot, float value)
{
    if (slot < 0 || slot >= static_cast<int> (params.size()))
        return;
    CParamInfo& p = params[static_cast<size_t> (slot)];
    if (p.updating || p.editing != 0)
        return;
    if (std::fabs (p.hostValue - value) <= 0.0001f)
        return;
    p.updating = true;
    p.hostValue = p.deviceValue = value;
    if (! p.editOpen)
        push (slot, value, 0.0f, kScopeHost); // the audio thread applies it
    p.updating = false;
}

float CParamManager::GetParameterHost (int slot) const
{
    if (slot < 0 || slot >= static_cast<int> (params.size()))
        return 0.0f;
    return params[static_cast<size_t> (slot)].hostValue;
}

void CParamManager::GetParameterName (int slot, char* buf, int len)
{
    if (buf == nullptr || len <= 0)
        return;
    buf[0] = 0;
    if (slot < 0 || slot >= kSlotCount)
        return;
    std::snprintf (buf, static_cast<size_t> (len), "Par%d", slot);
    VDSP::IDSPAdaptor2* device = nullptr;
    int local = 0;
    if (! ResolveDevice (slot, device, local) || slot >= static_cast<int> (params.size()))
    {
        buf[len - 1] = 0;
        return;
    }
    VDSP::SParameterInfo info;
    info.m_valueSupplied = 1;
    info.m_index = local;
    info.m_value01 = params[static_cast<size_t> (slot)].hostValue;
    device->GetParameterInformation (info, VDSP::VDSPPortConvert::kNoUnit);
    info.m_name[sizeof (info.m_name) - 1] = 0;
    VFoundation::SString name (info.m_name);
    name.Reduce (static_cast<unsigned> (len));
    std::strncpy (buf, name.CString(), static_cast<size_t> (len));
    buf[len - 1] = 0;
}

void CParamManager::GetParameterDisplay (int slot, char* buf, int len)
{
    if (buf == nullptr || len <= 0)
        return;
    buf[0] = 0;
    VDSP::IDSPAdaptor2* device = nullptr;
    int local = 0;
    if (! ResolveDevice (slot, device, local) || slot >= static_cast<int> (params.size()))
        return;
    VDSP::SParameterInfo info;
    info.m_valueSupplied = 1;
    info.m_index = local;
    info.m_value01 = params[static_cast<size_t> (slot)].hostValue;
    device->GetParameterInformation (info, VDSP::VDSPPortConvert::kNoUnit);
    info.m_text[sizeof (info.m_text) - 1] = 0;
    std::strncpy (buf, info.m_text, static_cast<size_t> (len - 1));
    buf[len - 1] = 0;
}

void CParamManager::BeginEdit (IParamDataSource* source, int local)
{
    const int slot = ResolveSlot (source, local);
    if (slot < 0)
        return;
    CParamInfo& p = params[static_cast<size_t> (slot)];
    p.editing = 1;
    if (! p.editOpen)
    {
        p.editOpen = true;
        if (effect != nullptr)
            effect->beginEdit (slot);
    }
    if (learning)
    {
        ClearMidiLearn (source, local);
        learnTarget = slot;
    }
}

void CParamManager::EndEdit (IParamDataSource* source, int local)
{
    const int slot = ResolveSlot (source, local);
    if (slot < 0)
        return;
    CParamInfo& p = params[static_cast<size_t> (slot)];
    if (p.editOpen)
    {
        p.editOpen = false;
        if (effect != nullptr)
            effect->endEdit (slot);
    }
    p.editing = 0;
}

void CParamManager::SetParameterDevice (int scope, IParamDataSource* source, int local, float value, float value2, bool)
{
    const int slot = ResolveSlot (source, local);
    if (slot < 0)
        return;
    CParamInfo& p = params[static_cast<size_t> (slot)];
    push (slot, value, value2, scope);
    p.morphExclude = 1;
    if ((scope == kScopeValue || scope == kScopeValueAlt) && ! p.updating)
    {
        p.updating = true;
        if (std::fabs (p.hostValue - value) > 0.0001f)
        {
            p.deviceValue = value;
            p.changed = true;
            p.hostValue = value;
            if (effect != nullptr)
                effect->callAudioMaster (0, slot, 0, nullptr, value);
        }
        p.updating = false;
    }
    if (client != nullptr)
        client->FlagCreateUndoPoint();
}

void CParamManager::SetParameterDeviceDSP (int scope, IParamDataSource* source, int local, float value, float)
{
    if (scope != kScopeValue)
        return;
    SetParameterDSP (ResolveSlot (source, local), value);
}

float CParamManager::GetParameterDevice (IParamDataSource* source, int local) const
{
    const int slot = ResolveSlot (source, local);
    return slot >= 0 ? params[static_cast<size_t> (slot)].deviceValue : 0.0f;
}

void CParamManager::SetParameterDSP (int slot, float value)
{
    VDSP::IDSPAdaptor2* device = nullptr;
    int local = 0;
    if (ResolveDevice (slot, device, local))
        device->SetParameterValue01 (local, value);
}

void CParamManager::applyRecord (int slot, float value, float value2, int scope)
{
    VDSP::IDSPAdaptor2* device = nullptr;
    int local = 0;
    if (slot < 0 || ! ResolveDevice (slot, device, local))
        return;
    switch (scope)
    {
        case kScopeHost:
            if (std::fabs (device->GetParameterValue01 (local) - value) > 0.0001f)
            {
                device->SetParameterValue01 (local, value);
                params[static_cast<size_t> (slot)].dirty = 2;
            }
            break;
        case kScopeValue:
        case kScopeValueAlt: device->SetParameterValue01Smooth (local, value); break;
        case kScopeCounts:
            if (slot == 0 && devices[0] != nullptr)
                devices[0]->SetVoiceCount (static_cast<int> (value));
            else if (slot == 1 && devices[0] != nullptr)
                devices[0]->SetUnisonCount (static_cast<int> (value));
            break;
        case kScopeModDepth: device->SetParameterValueMod01 (local, editModSlot, value2); break;
        case kScopePitchBend:
            if (slot == 0 && client != nullptr)
                client->ExtPitchBend (value);
            break;
        default: break;
    }
}

void CParamManager::UpdateParamsDSP()
{
    for (;;)
    {
        QueueRecord& r = queue[queueRead % kQueueSize];
        if (r.sequence.load (std::memory_order_acquire) != queueRead + 1)
            break;
        const int slot = r.index, scope = r.scope;
        const float value = r.value, value2 = r.value2;
        r.sequence.store (queueRead + kQueueSize, std::memory_order_release);
        ++queueRead;
        applyRecord (slot, value, value2, scope);
    }
    if (resyncPending.exchange (false, std::memory_order_acq_rel))
    {
        for (int slot = 0; slot < kSlotCount && slot < static_cast<int> (params.size()); ++slot)
            if (resync[static_cast<size_t> (slot)].exchange (0, std::memory_order_acq_rel) != 0)
            {
                VDSP::IDSPAdaptor2* device = nullptr;
                int local = 0;
                if (ResolveDevice (slot, device, local))
                    device->SetParameterValue01 (local, params[static_cast<size_t> (slot)].deviceValue);
            }
        overflowed.store (0);
    }
}

void CParamManager::ProcessMidiCC (int controller, int channel, float value)
{
    if (controller < 0 || controller >= kControllers)
        return;
    int* table = activeTable();
    if (learning && learnTarget != -1)
    {
        for (int c = 0; c < kControllers; ++c)
            if (table[c] == learnTarget)
                table[c] = -1;
        table[controller] = learnTarget;
        if (client != nullptr)
            client->FlagUpdate();
    }
    learnTarget = -1;
    const int slot = table[controller];
    if (slot != -1 && slot < static_cast<int> (params.size()))
    {
        Smoother& s = smoothers[controller];
        const float d = value - s.current;
        if (std::fabs (d) > 0.01f)
        {
            s.rate = d * d * 5000.0f;
            s.target = value;
        }
        else
            s.current = s.target = value;
        bool listed = false;
        for (int i = 0; i < pendingCount; ++i)
            listed = listed || pending[i] == controller;
        if (! listed && pendingCount < kPendingMax)
            pending[pendingCount++] = controller;
        CParamInfo& p = params[static_cast<size_t> (slot)];
        if (p.binding != nullptr && p.binding->port != nullptr)
            value = p.binding->port->GetSnapValue01 (value);
        p.hostValue = p.deviceValue = value;
        p.dirty = 1;
    }
    if (client != nullptr)
    {
        if (controller == 145)
            client->DSPSendPerf (1, channel, value);
        else if (controller == 144)
            client->DSPSendPerf (0, channel, value);
    }
}

void CParamManager::TickCallback()
{
    const int* table = activeTable();
    int i = 0;
    while (i < pendingCount)
    {
        const int c = pending[i];
        Smoother& s = smoothers[c];
        const float d = s.target - s.current;
        const int p = table[c];
        if (std::fabs (d) < 0.0001f)
        {
            s.current = s.target;
            if (p != -1)
                SetParameterDSP (p, s.target);
            for (int k = i + 1; k < pendingCount; ++k)
                pending[k - 1] = pending[k];
            --pendingCount;
        }
        else
        {
            const float step = std::min (1.0f, s.rate * 15.707964f * 32.0f * s.timeStep);
            s.current += d * step;
            if (p != -1)
                SetParameterDSP (p, s.current);
            ++i;
        }
    }
}

void CParamManager::InvalidateParameter (int slot)
{
    if (slot >= 0 && slot < static_cast<int> (params.size()))
        params[static_cast<size_t> (slot)].dirty = 1;
}

void CParamManager::UpdateAll()
{
    for (int slot = 0; slot < static_cast<int> (params.size()); ++slot)
    {
        VDSP::IDSPAdaptor2* device = nullptr;
        int local = 0;
        if (! ResolveDevice (slot, device, local))
            continue;
        CParamInfo& p = params[static_cast<size_t> (slot)];
        p.hostValue = p.deviceValue = device->GetParameterValue01 (local);
        p.changed = true;
    }
    if (effect != nullptr)
        effect->updateDisplay();
}

void CParamManager::BeginMidiLearn()
{
    learning = true;
    learnTarget = -1;
}

void CParamManager::EndMidiLearn()
{
    learning = false;
    learnTarget = -1;
}

void CParamManager::ClearMidiLearn (IParamDataSource* source, int local)
{
    const int slot = ResolveSlot (source, local);
    if (slot < 0)
        return;
    int* table = activeTable();
    for (int c = 0; c < kControllers; ++c)
        if (table[c] == slot)
            table[c] = -1;
}

void CParamManager::ClearAllMidiLearn()
{
    std::fill (std::begin (learn2D), std::end (learn2D), -1);
    std::fill (std::begin (learn5D), std::end (learn5D), -1);
}

void CParamManager::ClearAllLocks()
{
    for (auto& p : params)
        p.lock = p.savedLock;
    std::fill (std::begin (modSlotLocks), std::end (modSlotLocks), false);
}

void CParamManager::ClearMorphExclude()
{
    for (auto& p : params)
        p.morphExclude = 0;
}

void CParamManager::SerializeAsXML (VFoundation::VXMLFile& file)
{
    const bool loading = file.IsLoading();
    if (loading)
        ClearAllMidiLearn();
    char name[32];
    for (int i = 0; i < static_cast<int> (params.size()); ++i)
    {
        CParamInfo& p = params[static_cast<size_t> (i)];
        if (loading)
            p.controllerNum2D = p.controllerNum5D = -1;
        else
        {
            p.controllerNum2D = p.controllerNum5D = -1;
            for (int c = kControllers - 1; c >= 0; --c)
            {
                if (learn2D[c] == i)
                    p.controllerNum2D = c;
                if (learn5D[c] == i)
                    p.controllerNum5D = c;
            }
        }
        std::snprintf (name, sizeof (name), "Param_%d", i);
        file.SerializeObject (name, p);
        if (loading)
        {
            if (p.controllerNum2D >= 0 && p.controllerNum2D < kControllers)
                learn2D[p.controllerNum2D] = i;
            if (p.controllerNum5D >= 0 && p.controllerNum5D < kControllers)
                learn5D[p.controllerNum5D] = i;
        }
    }
}
} // namespace SynthEngine
