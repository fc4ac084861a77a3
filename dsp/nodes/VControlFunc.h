#pragma once

// Formula nodes and the two-dimensional follower. VControlFunc1 applies one
// of 27 one-operand formulas, VControlFunc2 one of 34 formulas of two
// operands and the voice's previous output; the formula's text is its
// choice in the "Mode" list. VControlEuclid moves a point toward a target
// like a damped mass on a spring and outputs it in Cartesian and polar form.

#include "dsp/framework/VConvertEnum.h"
#include "dsp/framework/VDSPNode.h"

#include <atomic>

namespace VDSP
{
class VControlFunc1 : public VDSPNodeTmpl<VControlFunc1>
{
    V_DECLARE_CLASS (VControlFunc1)

    class ConvertMode : public VConvertEnum
    {
        V_DECLARE_CLASS (ConvertMode)
        ConvertMode();
        VFoundation::VObject* Copy() const override { return new ConvertMode (*this); }
        static ConvertMode* GetConvertor();
        static std::atomic<VFoundation::VObject*> s_ConvertMode;
    };
    static constexpr int kModeCount = 27;

    VControlFunc1();
    VControlFunc1& operator= (const VControlFunc1& other);
    const char* GetDescriptorString() const override { return "Morvantix/Func/C-Func1"; }
    static const VDSPPortTable<VControlFunc1>& GetPortTable();

    /** Formula `index` of a, with the "dir(a)" memory `previous` (updated). */
    static float Evaluate (int index, float a, float& previous);

    class Voice : public VDSPVoiceTmpl<VControlFunc1>
    {
    public:
        void Reset() { m_previous = 0.0f; }
        void ProcessBuffer (const SongInfo* info);
        float m_lastMode = 0.0f;
        int m_index = 0;
        float m_previous = 0.0f;
    };

private:
    SPortControlIn m_in[2];
    SPortControlOut m_out { "Out" };
};

class VControlFunc2 : public VDSPNodeTmpl<VControlFunc2>
{
    V_DECLARE_CLASS (VControlFunc2)

    class ConvertMode : public VConvertEnum
    {
        V_DECLARE_CLASS (ConvertMode)
        ConvertMode();
        VFoundation::VObject* Copy() const override { return new ConvertMode (*this); }
        static ConvertMode* GetConvertor();
        static std::atomic<VFoundation::VObject*> s_ConvertMode;
    };
    static constexpr int kModeCount = 34;

    VControlFunc2();
    VControlFunc2& operator= (const VControlFunc2& other);
    const char* GetDescriptorString() const override { return "Morvantix/Func/C-Func2"; }
    static const VDSPPortTable<VControlFunc2>& GetPortTable();

    /** Formula `index` of A, B and the previous output Y. */
    static float Evaluate (int index, float a, float b, float y);

    class Voice : public VDSPVoiceTmpl<VControlFunc2>
    {
    public:
        void Reset() { m_y = 0.0f; }
        void ProcessBuffer (const SongInfo* info);
        float m_y = 0.0f;
    };

private:
    SPortControlIn m_in[3];
    SPortControlOut m_out { "Out" };
};

class VControlEuclid : public VDSPNodeTmpl<VControlEuclid>
{
    V_DECLARE_CLASS (VControlEuclid)

    enum
    {
        kInX = 0,
        kInY,
        kAdjustX,
        kAdjustY,
        kSlew,
        kDamping,
        kTimeConstant,
        kInputCount
    };
    enum
    {
        kOutX = 0,
        kOutY,
        kOutRadius,
        kOutAngle,
        kOutputCount
    };

    VControlEuclid();
    VControlEuclid& operator= (const VControlEuclid& other);
    const char* GetDescriptorString() const override { return "Morvantix/Func/C-Euclid"; }
    static const VDSPPortTable<VControlEuclid>& GetPortTable();

    class Voice : public VDSPVoiceTmpl<VControlEuclid>
    {
    public:
        void Reset();
        void ProcessBuffer (const SongInfo* info);
        float m_targetX = 0.0f, m_targetY = 0.0f;
        float m_velocityX = 0.0f, m_velocityY = 0.0f;
        float m_x = 0.0f, m_y = 0.0f;
    };

private:
    SPortControlIn m_in[kInputCount];
    SPortControlOut m_out[kOutputCount];
};

/** Registers the formula and follower classes; answers how many failed. */
int RegisterFormulaNodeClasses();
void AddFormulaNodeClasses();
} // namespace VDSP
