#pragma once

#include "dsp/framework/VDSPNode.h"
#include "dsp/framework/VMProgram.h"

#include <memory>

namespace VDSP
{
/** A node whose behaviour is a small program stored in the graph file. The
    text holds three sections, "init:" (run at a voice reset), "buffer:" (once
    per voice and block) and "sample:" (once per voice and sample); they read
    Ai_0..3, Ci_0..3 and the song values kSI..., and write Ao_0..3 and Co_0..3. */
class VDSPNodeCode : public VDSPNodeTmpl<VDSPNodeCode>
{
    V_DECLARE_CLASS (VDSPNodeCode)

    VDSPNodeCode();
    /** Takes the other's text, assigner, compiled programs (shared, they are
        never changed once built) and port settings; voices stay this node's. */
    VDSPNodeCode& operator= (const VDSPNodeCode& other);

    const char* GetDescriptorString() const override { return "Morvantix/Misc/Code"; }
    void SerializeAsXML (VFoundation::VXMLFile& file) override;

    /** Compiles the three sections and resets every voice. A text without all
        three markers leaves the programs unchanged (with a fresh assigner); a
        program past the machine's limits is refused and changes nothing.
        Returns true when the new programs were taken. */
    virtual bool ParseProgram (const VFoundation::VString& text);
    /** Compiles one section into program. */
    virtual void ParseFunction (const char* section, VMProgram* program, VMAssigner& assigner);

    static const VDSPPortTable<VDSPNodeCode>& GetPortTable();

    class Voice : public VDSPVoiceTmpl<VDSPNodeCode>
    {
    public:
        virtual ~Voice() = default;
        virtual void Reset();
        virtual void ProcessBuffer (const SongInfo* info);
        VMProgram::VMState m_state;
    };

    const VFoundation::VString& ProgramText() const { return m_text; }
    bool HasPrograms() const { return m_sample != nullptr; }
    const VMProgram* InitProgram() const { return m_init.get(); }
    const VMProgram* BufferProgram() const { return m_buffer.get(); }
    const VMProgram* SampleProgram() const { return m_sample.get(); }
    const VMAssigner& Assigner() const { return m_assigner; }

    SPortAudioIn m_audioIn[4];
    SPortAudioOut m_audioOut[4];
    SPortControlIn m_controlIn[4];
    SPortControlOut m_controlOut[4];

private:
    VFoundation::VString m_text;
    VMAssigner m_assigner;
    std::shared_ptr<const VMProgram> m_init;
    std::shared_ptr<const VMProgram> m_buffer;
    std::shared_ptr<const VMProgram> m_sample;
};
} // namespace VDSP
