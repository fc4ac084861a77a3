#include "dsp/framework/VDSPNode.h"

#include "foundation/VXMLFile.h"

#include <algorithm>

using namespace VFoundation;

namespace VDSP
{
V_IMPLEMENT_CLASS_RECORD (VDSPNode, VObject, "VDSPNode")
VDSPNode* VDSPNode::New() { return nullptr; }
void VDSPNode::InitializeClass() {}
void VDSPNode::UninitializeClass() {}

VDSPNode::VDSPNode (VClass* cls) : VObject (cls != nullptr ? cls : TheClass())
{
    m_displayName.adopt (VString::NewString (ClassName()));
    m_displayIdentifier.adopt (VString::NewString (""));
}

VDSPNode& VDSPNode::operator= (const VDSPNode& other)
{
    if (this != &other)
    {
        *m_displayName = *other.m_displayName;
        *m_displayIdentifier = *other.m_displayIdentifier;
        m_songInfo = other.m_songInfo;
    }
    return *this;
}

void VDSPNode::InitializeSongInfo (const SongInfo* info, eNodeType type)
{
    m_songInfo = const_cast<SongInfo*> (info);
    m_poly = type == kNodePoly;
    const int n = m_poly ? info->m_maxVoices : 1;
    m_voiceCount = n;
    InitializeVoices (n);

    m_controlOutValues.init (ControlOutCount() * m_voiceCount, 0.0f);
    const int slice = info->m_blockLengthMax * m_voiceCount;
    m_audioOutBuffer.init (AudioOutCount() * slice, 0.0f);
    for (int o = 0; o < AudioOutCount(); ++o)
        SetAudioOutP (o, m_audioOutBuffer.Data() + o * slice);
    for (int i = 0; i < ControlInCount(); ++i)
        SetControlInConnection (i, info->m_zeroValues.Data());
    for (int i = 0; i < AudioInCount(); ++i)
        SetAudioInP (i, nullptr);

    VoiceInitializeSongInfo (info, true, type == kNodeMono);
    PrepareStream (info);
    VoicePrepareStream (info, type == kNodeMono);
    VoiceReset();
}

void VDSPNode::InitializeVoices (int)
{
    InitVoices (m_poly ? m_songInfo->m_maxVoices : 1);
}

void VDSPNode::SetPoly (bool poly)
{
    if (m_songInfo == nullptr)
    {
        m_poly = poly;
        return;
    }
    const int flags = Flags();
    const bool runPoly = poly ? (flags & kFlagMayRunPoly) != 0 : (flags & kFlagMayRunMono) == 0;
    InitializeSongInfo (m_songInfo, runPoly ? kNodePoly : kNodeMono);
}

void VDSPNode::SetDisplayNameFromDescriptorString()
{
    const char* path = GetDescriptorString();
    if (path == nullptr)
        return;
    std::string last;
    std::string token;
    for (const char* p = path;; ++p)
    {
        if (*p == '/' || *p == '\0')
        {
            if (! token.empty())
                last = token;
            token.clear();
            if (*p == '\0')
                break;
        }
        else
            token += *p;
    }
    *m_displayName = last.c_str();
}

SPortID VDSPNode::GetInPortIDFromName (const char* name)
{
    const char* n = name != nullptr ? name : "";
    for (int i = 0; i < ControlInCount(); ++i)
        if (std::strcmp (ControlIn (i)->GetName(), n) == 0)
            return SPortID { kPortControlIn, i };
    for (int i = 0; i < AudioInCount(); ++i)
        if (std::strcmp (AudioIn (i)->GetName(), n) == 0)
            return SPortID { kPortAudioIn, i };
    return SPortID {};
}

SPortID VDSPNode::GetOutPortIDFromName (const char* name)
{
    const char* n = name != nullptr ? name : "";
    for (int i = 0; i < ControlOutCount(); ++i)
        if (std::strcmp (ControlOut (i)->GetName(), n) == 0)
            return SPortID { kPortControlOut, i };
    for (int i = 0; i < AudioOutCount(); ++i)
        if (std::strcmp (AudioOut (i)->GetName(), n) == 0)
            return SPortID { kPortAudioOut, i };
    return SPortID {};
}

VString VDSPNode::GetNameFromPortID (const SPortID& id)
{
    const int i = id.m_index;
    switch (id.m_type)
    {
        case kPortControlIn:
            if (i >= 0 && i < ControlInCount())
                return VString (ControlIn (i)->GetName());
            break;
        case kPortAudioIn:
            if (i >= 0 && i < AudioInCount())
                return VString (AudioIn (i)->GetName());
            break;
        case kPortControlOut:
            if (i >= 0 && i < ControlOutCount())
                return VString (ControlOut (i)->GetName());
            break;
        case kPortAudioOut:
            if (i >= 0 && i < AudioOutCount())
                return VString (AudioOut (i)->GetName());
            break;
        default: break;
    }
    return VString ("");
}

VString VDSPNode::GetNameCode() const
{
    if (! m_displayName)
        return VString ("");
    VString code (*m_displayName);
    code.ReplaceString ("-", "_", false, true);
    code.ReplaceString ("+", "UNI", false, true);
    code.ReplaceString ("\xC2\xB1", "BI", false, true);
    return code;
}

void VDSPNode::SetAllPortsConnected (bool connected)
{
    const auto flag = static_cast<std::uint8_t> (connected ? 1 : 0);
    for (int i = 0; i < ControlInCount(); ++i)
        ControlIn (i)->m_connected = flag;
    for (int i = 0; i < AudioInCount(); ++i)
        AudioIn (i)->m_connected = flag;
    for (int i = 0; i < ControlOutCount(); ++i)
        ControlOut (i)->m_connected = flag;
    for (int i = 0; i < AudioOutCount(); ++i)
        AudioOut (i)->m_connected = flag;
}

void VDSPNode::UpdateValuesFromStrings (VDSPPortArray* saved)
{
    if (saved == nullptr || ControlInCount() == 0)
        return;
    const int count = std::min (ControlInCount(), saved->ControlInCount());
    for (int i = 0; i < count; ++i)
    {
        const VDSPPortControlIn* d = saved->ControlIn (i);
        SPortControlIn* port = ControlIn (i);
        if (const char* text = d->GetValStr())
            port->SetValueExtendMinMax (port->ConvertFromText (text));
        if (const char* text = d->GetMinStr())
            port->SetMin (port->ConvertFromText (text));
        if (const char* text = d->GetMaxStr())
            port->SetMax (port->ConvertFromText (text));
    }
}

void VDSPNode::SerializeAsXML (VXMLFile& file)
{
    if (file.IsSaving())
    {
        VDSPPortArray ports;
        for (int i = 0; i < ControlInCount(); ++i)
            ports.AddPort (i, new VDSPPortControlIn (ControlIn (i)), true);
        for (int i = 0; i < AudioInCount(); ++i)
            ports.AddPort (i, new VDSPPortAudioIn (AudioIn (i)), true);
        for (int i = 0; i < ControlOutCount(); ++i)
            ports.AddPort (i, new VDSPPortControlOut (ControlOut (i)), true);
        for (int i = 0; i < AudioOutCount(); ++i)
            ports.AddPort (i, new VDSPPortAudioOut (AudioOut (i)), true);
        ports.m_poly = m_poly;
        ports.SerializeAsXML (file);
        file.WriteAttribute ("display_name", m_displayName ? m_displayName->CString() : "");
        file.WriteAttribute ("display_identifier", m_displayIdentifier ? m_displayIdentifier->CString() : "");
        file.WriteAttribute ("ID", static_cast<int> (m_nodeID));
        return;
    }

    VDSPPortArray ports;
    ports.SerializeAsXML (file);
    if (m_songInfo != nullptr)
        SetPoly (ports.m_poly);
    else
        m_poly = ports.m_poly;

    const char* text = nullptr;
    if (file.ReadAttribute ("display_name", text) && text != nullptr && *text != '\0')
        *m_displayName = text;
    text = nullptr;
    if (file.ReadAttribute ("display_identifier", text) && text != nullptr && *text != '\0')
        *m_displayIdentifier = text;

    // The MIDI-in root's ports are fixed by its class.
    if (VClass* midiIn = VClass::ClassForClassName ("VMidiInRoot"); midiIn != nullptr && IsKindOfClass (midiIn))
        return;

    const int controlIns = std::min (ControlInCount(), ports.ControlInCount());
    for (int i = 0; i < controlIns; ++i)
        ControlIn (i)->m_name.adopt (VString::NewString (ports.ControlIn (i)->m_port.GetName()));

    auto takeHeader = [] (auto* port, const auto& saved) {
        port->m_name.adopt (VString::NewString (saved.GetName()));
        port->m_id = saved.m_id;
        port->m_connected = saved.m_connected;
        port->m_flag = saved.m_flag;
    };
    for (int i = 0; i < std::min (AudioInCount(), ports.AudioInCount()); ++i)
    {
        takeHeader (AudioIn (i), ports.AudioIn (i)->m_port);
        AudioIn (i)->m_input = ports.AudioIn (i)->m_port.m_input;
    }
    for (int i = 0; i < std::min (ControlOutCount(), ports.ControlOutCount()); ++i)
        takeHeader (ControlOut (i), ports.ControlOut (i)->m_port);
    // Audio outputs keep their own buffers: a description read from a file has none.
    for (int i = 0; i < std::min (AudioOutCount(), ports.AudioOutCount()); ++i)
        takeHeader (AudioOut (i), ports.AudioOut (i)->m_port);

    UpdateValuesFromStrings (&ports);
}
} // namespace VDSP
