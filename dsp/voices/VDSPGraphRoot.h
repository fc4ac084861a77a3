#pragma once

#include "dsp/framework/IDSPRoot.h"
#include "dsp/framework/SongInfo.h"
#include "dsp/voices/TransmodDyn.h"
#include "dsp/voices/VGraphInOut.h"
#include "dsp/voices/VMidiInRoot.h"
#include "foundation/VObject.h"

#include <vector>

namespace VDSP
{
class VDSPGraph;

/** The root of a voice graph read from a graph file: owns the graph, its
    block context, the MIDI-in root, the modulation matrix and the tables
    that map parameter indices onto graph ports.

    Parameter index n is position n of the parameter list: the five
    performance inputs "Perf1", "Perf2", "PerfX", "PerfY", "Perf3", then the
    graph's parameter input nodes in node order. The tables are rebuilt only
    by InitializeSongInfo. ProcessNodes and the parameter operations allocate
    nothing, lock nothing and never wait; callers keep indices in range and
    serialise the calls. */
class VDSPGraphRoot : public VFoundation::VObject, public IDSPRoot
{
    V_DECLARE_CLASS (VDSPGraphRoot)

    static constexpr int kPerformanceCount = 5;
    static constexpr int kSlotCount = VParamInMod::kSlotCount;

    VDSPGraphRoot();
    ~VDSPGraphRoot() override;
    VDSPGraphRoot (const VDSPGraphRoot&) = delete;
    VDSPGraphRoot& operator= (const VDSPGraphRoot&) = delete;

    /** Writes or reads the MIDI-in root ("midi"), the graph ("graph") and the
        attributes "voices" and "unison_voices". Reading never fails as a
        whole: what is missing keeps its constructed state. */
    void SerializeAsXML (VFoundation::VXMLFile& file) override;

    // IDSPRoot
    ITransmod* GetTransmod() const override { return const_cast<TransmodDyn*> (&m_transmod); }
    IDSPGraph* GetGraph() const override;
    SongInfo* GetSongInfo() override { return &m_songInfo; }
    VMidiInRoot* GetMidiInRoot() const override { return const_cast<VMidiInRoot*> (&m_midiInRoot); }
    void GetPortCount (int& params, int& paramOuts, int& audioIns, int& audioOuts) override;
    void SetModFramework (bool useModulationObjects) override { m_modFramework = useModulationObjects; }
    void InitializeSongInfo() override;
    void PrepareForStreaming() override;
    void Reset() override;
    void SetModSources() override;
    void ProcessNodes() override;
    void SetParameter (int param, float pos) override;
    void SetParameterFast (int param, float pos) override;
    void SetParameterFastNoUpdate (int param, float pos) override;
    void SetParameterFastMod (int slot, int param, float pos) override;
    float GetParameter01 (int param) const override;
    float GetParameterSummed01 (int param, int voice) const override;
    float GetParameterMod01 (int slot, int param) const override;
    bool GetParameterHasMod (int param) const override;
    bool GetParameterHasModFromMod (int slot, int param) const override;
    bool GetParameterIsEnum (int param) const override;
    const char* GetParameterName (int param) override;
    int GetParameterIndexForName (const char* name) const override;
    int GetParameterOutCount() const override { return static_cast<int> (m_paramOuts.size()); }
    float GetParameterOutDisplay (int out) override;
    const char* GetParameterOutName (int out) override;
    void SetVoiceCount (int count) override;
    void SetUnisonCount (int count) override;
    float* GetAudioIn (int i) override;
    float* GetAudioOut (int i) override;
    void SetAudioInPtr (int i, float* p) override;
    void SetAudioOutPtr (int i, float* p) override;
    int GetControlInPortCount() override;
    SPortControlIn* GetControlInPort (int param) override;

    /** The graph as its class (the root owns it). */
    VDSPGraph* GetDSPGraph() const { return m_graph; }
    bool GetModFramework() const { return m_modFramework; }
    /** The modulation object of a parameter (framework on), else null. */
    VParamInMod* GetParameterMod (int param) const;

private:
    using ParamInRef = VFoundation::VObjectRef<VParamIn>;

    SPortControlIn* target (int param) const { return m_params[static_cast<size_t> (param)]->GetTargetControlIn(); }
    VParamInMod& mod (int param) const { return *m_mods[static_cast<size_t> (param)]; }
    /** Keeps every depth of m inside the target's range seen from the new base. */
    static void renormalizeDepths (VParamInMod& m, const SPortControlIn* t);
    static float toValue (const SPortControlIn* t, float pos) { return t != nullptr ? t->GetValueFromValue01 (pos) : pos; }
    static float toPos (const SPortControlIn* t, float value) { return t != nullptr ? t->GetValue01FromValue (value) : value; }
    /** Points every parameter target with a modulation object at its buffer. */
    void connectModulation();
    /** Binds the curve-map and curve-spline nodes to the matrix's auxiliary
        frames. */
    void connectAuxInputs();

    VDSPGraph* m_graph = nullptr;
    SongInfo m_songInfo;
    VMidiInRoot m_midiInRoot;
    TransmodDyn m_transmod;
    bool m_modFramework = false;
    std::vector<ParamInRef> m_performance;
    std::vector<ParamInRef> m_params;
    std::vector<VFoundation::VObjectRef<VParamInMod>> m_mods;
    std::vector<VFoundation::VObjectRef<VParamOut>> m_paramOuts;
    std::vector<VFoundation::VObjectRef<VAudioIn>> m_audioIns;
    std::vector<VFoundation::VObjectRef<VAudioOut>> m_audioOuts;
};
} // namespace VDSP
