#pragma once

#include "dsp/framework/VDSPGraph.h"
#include "dsp/framework/VDSPNode.h"
#include "foundation/VArray.h"

namespace VDSP
{
class VMidiInRoot;

/** Hands every voice of a graph a set of the MIDI-in root's sources. Its
    control inputs are the root's own: once a root is bound, lookups and
    connections of inputs go straight to the root. */
class VMidiIn : public VDSPNodeTmpl<VMidiIn>
{
    V_DECLARE_CLASS (VMidiIn)

    static constexpr int kInputCount = 36;
    static constexpr int kOutputCount = 11;

    VMidiIn();
    explicit VMidiIn (VMidiInRoot* root);
    VMidiIn& operator= (const VMidiIn& other);

    static const VDSPPortTable<VMidiIn>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/InOut/C-MidiIn"; }

    void SetMidiInRoot (VMidiInRoot* root) override { m_midiInRoot = root; }
    SPortControlIn* ControlIn (int i) override;
    SPortControlIn* ControlInNamed (const char* name) const override;
    int ControlInIndex (const char* name) const override;
    SPortControlIn* SetControlInConnection (int i, const float* values) override;
    /** Copies the root's sources into the outputs, for all voices at once. */
    void ProcessBuffer (const SongInfo* info) override;

    class Voice : public VDSPVoiceTmpl<VMidiIn>
    {
    public:
        virtual ~Voice() = default;
        virtual void ProcessBuffer (const SongInfo*) {}
    };

    SPortControlIn m_in[kInputCount];
    SPortControlOut m_out[kOutputCount];
};

//==============================================================================
/** Brings the engine part's input audio into the graph. */
class VAudioIn : public VDSPNodeTmpl<VAudioIn>
{
    V_DECLARE_CLASS (VAudioIn)
    VAudioIn();
    VAudioIn& operator= (const VAudioIn& other);

    static const VDSPPortTable<VAudioIn>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/InOut/A-In"; }

    class Voice : public VDSPVoiceTmpl<VAudioIn>
    {
    public:
        virtual ~Voice() = default;
        /** Copies the input block into this voice's lane of "Out". */
        virtual void ProcessBuffer (const SongInfo* info);
        virtual void SetAudioIn (int, const float* block) { m_input = block; }

        const float* m_input = nullptr;
    };

    SPortAudioOut m_out;
};

//==============================================================================
/** Takes the graph's audio out to the engine part's output buffer. */
class VAudioOut : public VDSPNodeTmpl<VAudioOut>
{
    V_DECLARE_CLASS (VAudioOut)
    VAudioOut();
    VAudioOut& operator= (const VAudioOut& other);

    static const VDSPPortTable<VAudioOut>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/InOut/A-Out"; }

    class Voice : public VDSPVoiceTmpl<VAudioOut>
    {
    public:
        virtual ~Voice() = default;
        /** Copies this voice's lane of "In" into the output block; a lone
            silent voice clears the block instead. */
        virtual void ProcessBuffer (const SongInfo* info);
        /** Clears the output block (the maximum block length). */
        virtual void SetAudioIn (int, const float*);
        virtual void SetAudioOut (int, float* block) { m_output = block; }

        float* m_output = nullptr;
    };

    SPortAudioIn m_in;
};

//==============================================================================
/** One parameter of the graph: drives one control input of another node. */
class VParamIn : public VDSPNodeTmpl<VParamIn>, public IDSPParamInTarget
{
    V_DECLARE_CLASS (VParamIn)
    VParamIn();
    VParamIn& operator= (const VParamIn& other);

    static const VDSPPortTable<VParamIn>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/InOut/C-In"; }
    int Flags() const override { return kFlagMayRunPoly | kFlagGraphParameter; }
    /** Creates no voices; the output values keep their width. */
    void InitVoices (int count) override;

    virtual void SetIsModdable (bool moddable) { m_moddable = moddable; }
    virtual bool GetIsModdable() const { return m_moddable; }

    void SetTargetControlIn (VDSPNode* node, int index) override;
    /** The target's control input, or null without a target. */
    SPortControlIn* GetTargetControlIn() const;
    VDSPNode* GetTargetNode() const { return m_targetNode; }
    int GetTargetIndex() const { return m_targetIndex; }

    class Voice : public VDSPVoiceTmpl<VParamIn>
    {
    public:
        virtual ~Voice() = default;
        virtual void ProcessBuffer (const SongInfo*) {}
    };

    SPortControlOut m_out;

private:
    VDSPNode* m_targetNode = nullptr;
    int m_targetIndex = -1;
    bool m_moddable = true;
};

//==============================================================================
/** One parameter output of the graph: reads one control output of another node. */
class VParamOut : public VDSPNodeTmpl<VParamOut>, public IDSPParamOutTarget
{
    V_DECLARE_CLASS (VParamOut)
    VParamOut();
    VParamOut& operator= (const VParamOut& other);

    static const VDSPPortTable<VParamOut>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/InOut/C-Out"; }
    int Flags() const override { return kFlagMayRunPoly | kFlagGraphParameter; }
    /** Creates no voices. */
    void InitVoices (int count) override;
    void ProcessBuffer (const SongInfo*) override {}

    /** Targets control output index of node and reads it through "In". */
    void SetTargetControlOut (VDSPNode* node, int index) override;
    SPortControlOut* GetTargetControlOut() const { return m_target; }
    /** The per-voice values the output reads (null while unconnected). */
    const float* GetValuePtr() const { return m_in.GetConnection(); }

    class Voice : public VDSPVoiceTmpl<VParamOut>
    {
    public:
        virtual ~Voice() = default;
        virtual void ProcessBuffer (const SongInfo*) {}
    };

    SPortControlIn m_in;

private:
    SPortControlOut* m_target = nullptr;
};

//==============================================================================
/** The modulation record of one moddable parameter: its base value, one
    depth per modulation slot and the per-voice modulated values. */
class VParamInMod : public VFoundation::VObject
{
    V_DECLARE_CLASS (VParamInMod)

    static constexpr int kSlotCount = 24;

    VParamInMod();
    VParamInMod (const VParamInMod&) = delete;
    VParamInMod& operator= (const VParamInMod&) = delete;

    /** Gives the record count per-voice values (all at the base value); the
        buffer is sized up to whole rows of 32 lanes. */
    void SetValueCount (int count);
    /** has modulation = some depth is not negligible (or NaN); without
        modulation every value is the base. */
    void UpdateStaticModulation();

    SPortControlIn* m_target = nullptr;
    VFoundation::VArray1<float> m_values;
    int m_count = 0;
    bool m_hasModulation = false;
    float m_base = 0.0f;
    float m_base01 = 0.0f;
    float m_depths[kSlotCount] = {};
};

/** Registers the class records of the graph input and output nodes, so that
    graphs naming them can be read. */
void InitializeGraphInOutClasses();
} // namespace VDSP
