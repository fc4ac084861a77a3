#pragma once

#include "dsp/framework/IDSPAdaptor2.h"
#include "dsp/voices/VDSPAdaptor.h"
#include "foundation/VObject.h"
#include "foundation/VString.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

namespace DIZeruv
{
class VIAudioEffectX;
}

namespace VDSP
{
class SPortControlIn;
}

namespace SynthEngine
{
/** Where an editor-side change applies. */
enum eMessageScope : int
{
    kScopeHost = 0, ///< a host write: applied at once on the audio thread
    kScopeValue = 1,
    kScopeCounts = 2,
    kScopeModDepth = 3,
    kScopeValueAlt = 4,
    kScopePitchBend = 5
};

/** What an editor attaches for a parameter: its port and its display name. */
struct SParamBinding
{
    VDSP::SPortControlIn* port = nullptr;
    VFoundation::VString displayName;
};

class CParamManager;

/** The editor side of a device. */
class IParamDataSource
{
public:
    virtual ~IParamDataSource() = default;
    virtual SParamBinding* GetParamBinding (int local) = 0;
    virtual void SetParamManager (CParamManager* manager) = 0;
};

/** The engine side the managers call back. */
class IParamClient
{
public:
    virtual ~IParamClient() = default;
    virtual void DSPSendPerf (int which, int channel, float value) = 0;
    virtual void FlagCreateUndoPoint() = 0;
    virtual void FlagUpdate() = 0;
    virtual void ExtPitchBend (float value) = 0;
    virtual void ExtUpdateContextInfo (const VDSP::SParameterInfo&) {}
};

/** One parameter slot. */
class CParamInfo : public VFoundation::VObject
{
    V_DECLARE_CLASS (CParamInfo)
public:
    CParamInfo() : VObject (TheClass()) {}
    CParamInfo (const CParamInfo& o) = default;
    CParamInfo& operator= (const CParamInfo& o) = default;
    void SerializeAsXML (VFoundation::VXMLFile& file) override;

    SParamBinding* binding = nullptr;
    float hostValue = 0.0f;
    float deviceValue = 0.0f;
    bool updating = false;
    bool editOpen = false;
    bool changed = false;
    int editing = 0;
    int dirty = 0;
    int lock = 0;
    int savedLock = 0;
    int morphExclude = 0;
    int controllerNum2D = -1;
    int controllerNum5D = -1;
    int snapMode = 0;
};

/** A pad's table of 1184 host parameters over its voice engine (device 0,
    slots 0-511), six insert slots (devices 1-6, 96 slots each from 512) and
    its arpeggiator slot (device 7, 1088-1183), with MIDI learn, controller
    smoothing, locks and the queue of changes the audio thread applies. */
class CParamManager : public VDSP::VDSPAdaptor::ITickCallback, public VFoundation::VObject
{
    V_DECLARE_CLASS (CParamManager)
public:
    static constexpr int kSlotCount = 1184;
    static constexpr int kDeviceCount = 8;
    static constexpr int kDevice0Slots = 512;
    static constexpr int kDeviceSlots = 96;
    static constexpr int kControllers = 160;
    static constexpr int kPendingMax = 200;
    static constexpr int kQueueSize = 64;
    static constexpr int kModSlots = 24;

    CParamManager();
    ~CParamManager() override;

    virtual void Init (DIZeruv::VIAudioEffectX* effect, IParamClient* client);
    void SerializeAsXML (VFoundation::VXMLFile& file) override;
    virtual void AttachDevice (int device, VDSP::IDSPAdaptor2* adaptor, IParamDataSource* source);
    virtual void DetachDevice (int device);
    virtual void AttachDeviceEditor (int device, IParamDataSource* source);
    virtual void DetachDeviceEditor (int device);
    virtual void ClearBindings (int device);
    virtual void SetParameterHost (int slot, float value);
    virtual float GetParameterHost (int slot) const;
    virtual void GetParameterName (int slot, char* buf, int len);
    virtual void GetParameterDisplay (int slot, char* buf, int len);
    virtual void BeginEdit (IParamDataSource* source, int local);
    virtual void EndEdit (IParamDataSource* source, int local);
    virtual void SetParameterDevice (int scope, IParamDataSource* source, int local, float value, float value2, bool);
    virtual void SetParameterDeviceDSP (int scope, IParamDataSource* source, int local, float value, float value2);
    virtual float GetParameterDevice (IParamDataSource* source, int local) const;
    virtual void SetParameterDSP (int slot, float value);
    virtual void ProcessMidiCC (int controller, int channel, float value);
    void TickCallback() override;
    void InvalidateParameter (int slot) override;
    virtual void UpdateParamsDSP();
    virtual void UpdateParamsGUI() {}
    virtual void UpdateAll();
    virtual void BeginMidiLearn();
    virtual void EndMidiLearn();
    virtual void ClearMidiLearn (IParamDataSource* source, int local);
    virtual void ClearAllMidiLearn();
    virtual void ClearAllLocks();
    virtual void ClearMorphExclude();

    /** The slot an editor-side source and local index address; -1 for a
        source that was never attached or an index outside the table. */
    int ResolveSlot (IParamDataSource* source, int local) const;
    /** Device and device-local index of a slot; false when the slot is not valid. */
    bool ResolveDevice (int slot, VDSP::IDSPAdaptor2*& device, int& local) const;

    CParamInfo& Slot (int slot) { return params[static_cast<size_t> (slot)]; }
    const CParamInfo& Slot (int slot) const { return params[static_cast<size_t> (slot)]; }
    bool IsSlotLocked (int slot) const { return slot >= 0 && slot < static_cast<int> (params.size()) && params[static_cast<size_t> (slot)].lock != 0; }
    int ParamCount() const { return static_cast<int> (params.size()); }
    bool IsModSlotLocked (int k) const { return k >= 0 && k < kModSlots && modSlotLocks[k]; }
    int LearnedSlot (int controller, bool table5D) const;
    int PendingCount() const { return pendingCount; }
    float SmootherCurrent (int controller) const { return smoothers[controller].current; }
    bool IsLearning() const { return learning; }
    int LearnTarget() const { return learnTarget; }
    /** Edit records that did not fit the queue since the last drain. */
    int OverflowCount() const { return overflowed.load(); }

    int editModSlot = -1;
    bool modSlotLocks[kModSlots] = {};

private:
    struct Smoother
    {
        float current = 0.0f;
        float target = 0.0f;
        float rate = 5000.0f;
        float timeStep = 2.2675737e-05f;
    };
    struct QueueRecord
    {
        std::atomic<std::uint32_t> sequence { 0 };
        int index = -1;
        float value = 0.0f;
        float value2 = 0.0f;
        int scope = 0;
    };

    bool use5D() const;
    int* activeTable() { return use5D() ? learn5D : learn2D; }
    bool push (int slot, float value, float value2, int scope);
    void applyRecord (int slot, float value, float value2, int scope);
    void refreshRange (int device, IParamDataSource* source, bool values);
    static int rangeStart (int device) { return device == 0 ? 0 : device * kDeviceSlots + 416; }
    static int rangeSize (int device) { return device == 0 ? kDevice0Slots : kDeviceSlots; }

    DIZeruv::VIAudioEffectX* effect = nullptr;
    IParamClient* client = nullptr;
    std::vector<VDSP::IDSPAdaptor2*> devices;
    std::map<IParamDataSource*, int> sourceDevices;
    std::vector<CParamInfo> params;
    int learn2D[kControllers];
    int learn5D[kControllers];
    bool learning = false;
    int learnTarget = -1;
    int pendingCount = 0;
    int pending[kPendingMax] = {};
    Smoother smoothers[kControllers];

    // Multi-producer, single-consumer ring: host writes may come from any
    // thread, the audio thread drains. A write that finds the ring full marks
    // its slot for a resync instead, so no value is lost and order per slot holds.
    QueueRecord queue[kQueueSize];
    std::atomic<std::uint32_t> queueWrite { 0 };
    std::uint32_t queueRead = 0;
    std::vector<std::atomic<std::uint8_t>> resync;
    std::atomic<bool> resyncPending { false };
    std::atomic<int> overflowed { 0 };
};
} // namespace SynthEngine
