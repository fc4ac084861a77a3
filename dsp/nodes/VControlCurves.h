#pragma once

// Curve nodes that reshape a modulation value once per voice per block:
// the spline curve (four points joined by three bendable segments, with
// bipolar options, gain, slew and a gate that bypasses the slew) and the
// curve map (a 256-point curve with input and output quantisation and a
// linear glide). Both take a per-voice auxiliary input that the dynamic
// graph root binds to its modulation matrix.

#include "dsp/framework/IDSPRoot.h"
#include "dsp/framework/VDSPNode.h"
#include "dsp/framework/VDSPNodeTmplStateful.h"

namespace VDSP
{
class VControlCurveSpline : public VDSPNodeTmpl<VControlCurveSpline>, public IDSPAuxInputNode
{
    V_DECLARE_CLASS (VControlCurveSpline)

    enum
    {
        kY0 = 0,
        kP01,
        kX1,
        kY1,
        kP12,
        kX2,
        kY2,
        kP23,
        kY3,
        kInBipolar,
        kOutBipolar,
        kBipolarPitch,
        kSlew,
        kGate,
        kGain,
        kInputCount
    };

    VControlCurveSpline();
    /** Copies the ports, the output name and the bound input. */
    VControlCurveSpline& operator= (const VControlCurveSpline& other);

    const char* GetDescriptorString() const override { return "Morvantix/Func/C-CurveSpline"; }
    static const VDSPPortTable<VControlCurveSpline>& GetPortTable();

    /** The per-voice values the curve shapes (null: every voice outputs 0). */
    void SetAuxInput (const float* perVoice) override { m_auxIn = perVoice; }
    const float* GetAuxInput() const { return m_auxIn; }

    struct Curve
    {
        /** The segment bend: t itself for p = 0; p > 0 bows t upward. */
        static float richardsMagicFormula (float t, float p);
    };

    class Voice : public VDSPVoiceTmpl<VControlCurveSpline>
    {
    public:
        void Reset();
        void ProcessBuffer (const SongInfo* info);
        /** The curve at u with the voice's stored points and bends. */
        float curve (float u) const;

        float m_lastInput = 0.0f;
        float m_target = 0.0f;
        float m_shapeSum = 0.0f;
        float m_output = 0.0f;
        float m_smoothedGate = 0.0f;
        float m_x[4] = { 0.0f, 0.333f, 0.666f, 1.0f };
        float m_r[3] = { 3.003003f, 3.003003f, 2.994012f };
        float m_y[4] = { 0.0f, 0.333f, 0.666f, 1.0f };
        float m_p[3] = { 0.0f, 0.0f, 0.0f };
    };

private:
    SPortControlIn m_in[kInputCount];
    SPortControlOut m_out;
    const float* m_auxIn = nullptr;
};

//==============================================================================
class VControlCurveMap : public VDSPNodeTmplStateful<VControlCurveMap>, public IDSPAuxInputNode
{
    V_DECLARE_CLASS (VControlCurveMap)

    static constexpr int kPoints = 256;

    /** The curve as the node's state: 256 values. */
    class StateData : public VFoundation::VObject
    {
        V_DECLARE_CLASS (StateData)
        /** A ramp from 0 to 1. */
        StateData();
        StateData (const StateData& other);
        VFoundation::VObject* Copy() const override { return new StateData (*this); }
        float m_values[kPoints];
    };

    enum
    {
        kIn = 0,
        kQuantize,
        kSlew,
        kYQuantize,
        kInBipolar,
        kOutBipolar,
        kInputCount
    };

    VControlCurveMap();
    /** Copies the state, the ports, the output name, the bound gain and the curve. */
    VControlCurveMap& operator= (const VControlCurveMap& other);

    const char* GetDescriptorString() const override { return "Morvantix/Func/C-CurveMap"; }
    static const VDSPPortTable<VControlCurveMap>& GetPortTable();

    /** Per-voice factor on "In" (null: factor 1). */
    void SetAuxInput (const float* perVoice) override { m_auxGain = perVoice; }

    bool GetStringsFromState (const DSPNodeState* state, DSPStringState& strings) const override;
    /** 256 values by position. No values: an empty reference. A short list or
        a value that is not a number is logged and leaves the default curve. */
    VFoundation::VObjectRef<DSPNodeState> GetStateFromStrings (const DSPStringState* strings) override;
    /** Takes a published curve into the table; true when it did. */
    bool DSPEngineUpdateState() override;
    /** Takes a published curve, then maps every voice of the block. */
    void ProcessBuffer (const SongInfo* info) override;

    const float* Table() const { return m_table; }

    class Voice : public VDSPVoiceTmpl<VControlCurveMap>
    {
    public:
        void Reset();
        void ProcessBuffer (const SongInfo* info);

        float m_x = 0.0f;
        float m_current = 0.0f;
        float m_steps = 16.0f;
        float m_levels = 16.0f;
        int m_lastIndex = -1;
        float m_start = 0.0f;
        float m_target = 0.0f;
        float m_phase = 0.0f;
    };

private:
    SPortControlIn m_in[kInputCount];
    SPortControlOut m_out;
    const float* m_auxGain = nullptr;
    float m_table[kPoints];
};

/** Registers the curve node classes; answers how many failed. */
int RegisterCurveNodeClasses();
/** Adds them to the DSP library's class registration (done at static
    initialisation whenever this library is linked). */
void AddCurveNodeClasses();
} // namespace VDSP
