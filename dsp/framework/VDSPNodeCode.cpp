#include "dsp/framework/VDSPNodeCode.h"

#include "foundation/VLog.h"
#include "foundation/VXMLFile.h"

#include <cstdio>
#include <string>

using namespace VFoundation;

namespace VDSP
{
V_IMPLEMENT_CLASS (VDSPNodeCode, VDSPNode)

VDSPNodeCode::VDSPNodeCode() : VDSPNodeTmpl (TheClass())
{
    SetUpGeneralPorts (m_audioIn, m_audioOut, m_controlIn, m_controlOut);
}

VDSPNodeCode& VDSPNodeCode::operator= (const VDSPNodeCode& other)
{
    if (this == &other)
        return *this;
    VDSPNodeTmpl::operator= (other);
    m_text = other.m_text;
    m_assigner = other.m_assigner;
    m_init = other.m_init;
    m_buffer = other.m_buffer;
    m_sample = other.m_sample;
    for (int k = 0; k < 4; ++k)
    {
        m_controlIn[k] = other.m_controlIn[k];
        m_audioIn[k].SetName (other.m_audioIn[k].GetName());
        m_audioOut[k].SetName (other.m_audioOut[k].GetName());
        m_controlOut[k].SetName (other.m_controlOut[k].GetName());
    }
    return *this;
}

const VDSPPortTable<VDSPNodeCode>& VDSPNodeCode::GetPortTable()
{
    static const auto table = VDSPPortTable<VDSPNodeCode>()
                                  .In (&VDSPNodeCode::m_audioIn)
                                  .Out (&VDSPNodeCode::m_audioOut)
                                  .In (&VDSPNodeCode::m_controlIn)
                                  .Out (&VDSPNodeCode::m_controlOut);
    return table;
}

void VDSPNodeCode::SerializeAsXML (VXMLFile& file)
{
    VDSPNode::SerializeAsXML (file);
    if (file.IsSaving())
    {
        file.WriteAttribute ("code", m_text);
        return;
    }
    VString text;
    if (file.ReadAttribute ("code", text) && std::strlen (text.CString()) >= 2)
        ParseProgram (text);
}

bool VDSPNodeCode::ParseProgram (const VString& text)
{
    const std::string all (text.CString());
    const size_t init = all.find ("init:");
    const size_t buffer = all.find ("buffer:");
    const size_t sample = all.find ("sample:");
    if (init == std::string::npos || buffer == std::string::npos || sample == std::string::npos
        || buffer < init + 5 || sample < buffer + 7)
    {
        m_assigner.InitAssigner();
        VLog::Trace ("Code node: the program lacks its init:, buffer: and sample: sections; kept the old one.\n");
        return false;
    }

    VMAssigner assigner;
    auto initProgram = std::make_shared<VMProgram>();
    auto bufferProgram = std::make_shared<VMProgram>();
    auto sampleProgram = std::make_shared<VMProgram>();
    ParseFunction (all.substr (init + 5, buffer - init - 5).c_str(), initProgram.get(), assigner);
    ParseFunction (all.substr (buffer + 7, sample - buffer - 7).c_str(), bufferProgram.get(), assigner);
    ParseFunction (all.substr (sample + 7).c_str(), sampleProgram.get(), assigner);
    if (assigner.m_overLimit)
    {
        // The text comes from a file: a program that would write past its
        // constants, variables or temporaries is not run at all.
        VLog::Trace ("Code node: the program exceeds the machine's limits; kept the old one.\n");
        return false;
    }
    initProgram->m_parsed = bufferProgram->m_parsed = sampleProgram->m_parsed = true;
    m_assigner = assigner;
    m_init = std::move (initProgram);
    m_buffer = std::move (bufferProgram);
    m_sample = std::move (sampleProgram);
    VoiceReset();
    m_text = text;
    return true;
}

void VDSPNodeCode::ParseFunction (const char* section, VMProgram* program, VMAssigner& assigner)
{
    if (section == nullptr || program == nullptr)
        return;
    const std::string text (section);
    size_t pos = 0;
    while (text.size() - pos >= 2)
    {
        const size_t end = text.find (';', pos);
        if (end == std::string::npos)
            break;
        if (text.compare (pos, 2, "//") == 0)
        {
            const size_t lineEnd = text.find ('\n', pos);
            if (lineEnd == std::string::npos)
                break;
            pos = lineEnd + 1;
            continue;
        }
        const std::string statement = text.substr (pos, end - pos + 1);
        pos = end + 1;
        if (statement.size() > static_cast<size_t> (VMParser::kMaxStatementLength))
        {
            assigner.m_overLimit = true;
            std::printf ("ERROR occurred: statement too long (level = 1, ch = %s)\n", statement.c_str());
            continue;
        }
        assigner.ClearTemporaries();
        VMParser parser (*program, assigner);
        parser.ParseExpression (statement.c_str());
    }
}

//==============================================================================
void VDSPNodeCode::Voice::Reset()
{
    m_node->m_assigner.InitState (m_state, true);
    if (m_node->m_init != nullptr)
        m_node->m_init->Run (m_state);
}

void VDSPNodeCode::Voice::ProcessBuffer (const SongInfo* info)
{
    VDSPNodeCode& node = *m_node;
    if (node.m_buffer == nullptr || node.m_sample == nullptr)
        return;
    float* s = m_state.m_slots;
    const int v = m_voiceIndex;
    for (int k = 0; k < 4; ++k)
        s[VMProgram::kControlInFirst + k] = node.m_controlIn[k].GetVoiceValue (v);

    const float rate = info->m_internalSampleRate;
    s[0] = rate;
    s[1] = static_cast<float> (info->m_blockLength);
    s[2] = info->m_tempo;
    s[3] = static_cast<float> (info->m_songPhase);
    s[4] = info->m_monoGate;
    s[5] = info->m_tempo != 0.0f ? 240.0f / info->m_tempo * rate : 0.0f;
    s[6] = info->m_songGate;
    s[7] = rate != 0.0f ? 1.0f / rate : 0.0f;

    node.m_buffer->Run (m_state);

    const VMProgram& sample = *node.m_sample;
    const int stride = node.AllocatedVoiceCount() > 0 ? node.AllocatedVoiceCount() : 1;
    const int n = info->m_blockLength;
    for (int i = 0; i < n; ++i)
    {
        const int at = i * stride + v;
        for (int k = 0; k < 4; ++k)
            if (const float* in = node.m_audioIn[k].m_input)
                s[VMProgram::kAudioInFirst + k] = in[at];
        sample.Run (m_state);
        for (int k = 0; k < 4; ++k)
            if (float* out = node.m_audioOut[k].m_buffer)
                out[at] = s[VMProgram::kAudioOutFirst + k];
    }
    for (int k = 0; k < 4; ++k)
        node.ControlOutValues (k)[v] = s[VMProgram::kControlOutFirst + k];
}
} // namespace VDSP
