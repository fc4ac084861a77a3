#pragma once

#include "dsp/framework/CAutoTimerCallback.h"

#include <vector>

namespace VFoundation
{
class VClass;
}

namespace VDSP
{
class SongInfo;
class SPortControlIn;
class VDSPNode;
class VMidiInRoot;
class ITransmod;
class VoiceLaneBatch;

/** A voice graph as its root drives it and the engine's timer ticks it. */
class IDSPGraph : public CAutoTimerCallback
{
public:
    ~IDSPGraph() override = default;

    /** Idle work on the message thread: every node's Idle(). */
    void ATC_Tick() override = 0;
    virtual void SetMidiInRoot (VMidiInRoot* root) = 0;
    virtual void InitializeSongInfo (const SongInfo* info) = 0;
    virtual void PrepareForStreaming (const SongInfo* info) = 0;
    virtual void Reset() = 0;
    virtual void UpdateValuesFromStrings() = 0;
    virtual void ProcessNodes (const SongInfo* info) = 0;
    virtual void UpdateResourcePaths() = 0;
    /** The nodes whose class is cls or derives from it, in node order. */
    virtual void GetDSPNodeList (const VFoundation::VClass* cls, std::vector<VDSPNode*>& nodes, bool recurse) = 0;
    virtual VDSPNode* NodeNamed (const char* name) const = 0;
    virtual void InitializePorts() {}
    virtual void LockGraph() {}
    virtual void UnlockGraph() {}
    virtual void HandleOfflineRequests() {}
    virtual void CheckAndUpdate() {}
};

/** The root of one voice graph: it owns the graph, its block context, its
    MIDI-in root, its modulation matrix and the parameter tables. Parameter
    positions are normalised 0..1 positions of the target port. Callers keep
    indices in range. */
class IDSPRoot
{
public:
    virtual ~IDSPRoot() = default;

    virtual ITransmod* GetTransmod() const = 0;
    virtual IDSPGraph* GetGraph() const = 0;
    virtual SongInfo* GetSongInfo() = 0;
    virtual VMidiInRoot* GetMidiInRoot() const = 0;
    virtual void GetPortCount (int& params, int& paramOuts, int& audioIns, int& audioOuts) = 0;
    virtual void SetModFramework (bool useModulationObjects) = 0;
    virtual void InitializeSongInfo() = 0;
    virtual void PrepareForStreaming() = 0;
    virtual void Reset() = 0;
    virtual void SetModSources() = 0;
    virtual void ProcessNodes() = 0;
    /** The sub-block's nodes as ProcessNodes runs them, except that work the
        graph can share with other roots' graphs (one-voice work of a drum
        pad) may be handed to batch instead: then the block stops there,
        returns true, and ContinueNodes goes on with it once the batch has
        run. A root that shares nothing runs the whole block and returns
        false. */
    virtual bool ProcessNodesInto (VoiceLaneBatch* batch)
    {
        (void) batch;
        ProcessNodes();
        return false;
    }
    /** Goes on with a block that ProcessNodesInto (or an earlier call of
        this) stopped; true when it stopped again at the next piece it handed
        to batch, false once the block is complete. */
    virtual bool ContinueNodes (VoiceLaneBatch* batch)
    {
        (void) batch;
        return false;
    }
    virtual void SetParameter (int param, float pos) = 0;
    virtual void SetParameterFast (int param, float pos) = 0;
    virtual void SetParameterFastNoUpdate (int param, float pos) = 0;
    virtual void SetParameterFastMod (int slot, int param, float pos) = 0;
    virtual float GetParameter01 (int param) const = 0;
    virtual float GetParameterSummed01 (int param, int voice) const = 0;
    virtual float GetParameterMod01 (int slot, int param) const = 0;
    virtual bool GetParameterHasMod (int param) const = 0;
    virtual bool GetParameterHasModFromMod (int slot, int param) const = 0;
    virtual bool GetParameterIsEnum (int param) const = 0;
    virtual const char* GetParameterName (int param) = 0;
    virtual int GetParameterIndexForName (const char* name) const = 0;
    virtual int GetParameterOutCount() const = 0;
    virtual float GetParameterOutDisplay (int out) = 0;
    virtual const char* GetParameterOutName (int out) = 0;
    virtual void SetVoiceCount (int count) = 0;
    virtual void SetUnisonCount (int count) = 0;
    virtual float* GetAudioIn (int i) = 0;
    virtual float* GetAudioOut (int i) = 0;
    virtual void SetAudioInPtr (int i, float* p) = 0;
    virtual void SetAudioOutPtr (int i, float* p) = 0;
    virtual int GetControlInPortCount() = 0;
    virtual SPortControlIn* GetControlInPort (int param) = 0;
};
/** A node with a per-voice auxiliary input (one float per voice, null for
    none): the curve map's scaling input and the curve spline's input, which a
    dynamic graph root binds to auxiliary frames of its modulation matrix. */
class IDSPAuxInputNode
{
public:
    virtual ~IDSPAuxInputNode() = default;
    virtual void SetAuxInput (const float* perVoice) = 0;
};

} // namespace VDSP
