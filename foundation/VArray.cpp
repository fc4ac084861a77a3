#include "foundation/VArray.h"

#include "foundation/VLog.h"
#include "foundation/VXMLFile.h"

namespace VFoundation
{
V_IMPLEMENT_CLASS_RECORD (VArrayBase, VObject, "VArrayBase")
VArrayBase* VArrayBase::New() { return nullptr; }
void VArrayBase::InitializeClass() {}
void VArrayBase::UninitializeClass() {}

VArrayBase::VArrayBase (VClass* cls) : VObject (cls != nullptr ? cls : TheClass()) {}

//==============================================================================
V_IMPLEMENT_CLASS_RECORD (VFloatVector, VObject, "VFloatVector")
VFloatVector* VFloatVector::New() { return new VFloatVector(); }
void VFloatVector::InitializeClass() {}
void VFloatVector::UninitializeClass() {}

VFloatVector::VFloatVector (unsigned int length, VClass* cls)
    : VObject (cls != nullptr ? cls : TheClass()), m_storage (new VData())
{
    if (! SetLength (length))
        m_length = 0;
}

VFloatVector::~VFloatVector()
{
    if (m_storage != nullptr)
        m_storage->Release();
}

bool VFloatVector::SetLength (unsigned int length)
{
    if (length > m_length)
    {
        const unsigned long needed = 4ul * length;
        if (m_storage->Length() < needed)
        {
            try
            {
                m_storage->SetLength (needed, true);
            }
            catch (...)
            {
                m_length = 0;
                return false;
            }
        }
        m_elements = reinterpret_cast<float*> (m_storage->Bytes());
        for (unsigned int i = m_length; i < length; ++i)
            m_elements[i] = 0.0f;
    }
    m_length = length;
    return true;
}

//==============================================================================
const char* VFloatVectorMapXY::ms_strCountTag = "count";
const char* VFloatVectorMapXY::ms_strElementTag = "element";

V_IMPLEMENT_CLASS (VFloatVectorMapXY, VObject)

VFloatVectorMapXY::VFloatVectorMapXY (VClass* cls) : VObject (cls != nullptr ? cls : TheClass()) {}

void VFloatVectorMapXY::SerializeAsXML (VXMLFile& file)
{
    VObject::SerializeAsXML (file);
    if (file.IsSaving())
    {
        const int count = static_cast<int> (m_x.Length());
        file.WriteAttribute (ms_strCountTag, count);
        file.OpenFirstChildElement (ms_strElementTag, nullptr);
        for (int i = 0; i < count; ++i)
        {
            if (i > 0)
                file.OpenNextSiblingElement (ms_strElementTag);
            file.WriteAttribute ("x", m_x.Elements()[i]);
            file.WriteAttribute ("y", i < static_cast<int> (m_y.Length()) ? m_y.Elements()[i] : 0.0f);
        }
        file.CloseChild();
        return;
    }
    int count = 0;
    if (! file.ReadAttribute (ms_strCountTag, count) || count < 0)
    {
        m_x.SetLength (0);
        m_y.SetLength (0);
        return;
    }
    // A count beyond the stored points is damage: it never sizes the vectors
    // past what the file holds.
    int elements = 0;
    for (bool first = true; file.OpenChildElement (ms_strElementTag, first);)
        ++elements;
    if (elements > 0)
        file.CloseChild();
    if (count > elements)
    {
        VLog::Trace ("VFloatVectorMapXY::SerializeAsXML - count %d but %d elements\n", count, elements);
        count = elements;
    }
    m_x.SetLength (static_cast<unsigned> (count));
    m_y.SetLength (static_cast<unsigned> (count));
    if (! file.OpenFirstChildElement (ms_strElementTag, nullptr))
        return;
    for (int i = 0; i < count; ++i)
    {
        if (i > 0 && ! file.OpenNextSiblingElement (ms_strElementTag))
            break;
        float x = 0.0f, y = 0.0f;
        file.ReadAttribute ("x", x);
        file.ReadAttribute ("y", y);
        m_x.MutableElements()[i] = x;
        m_y.MutableElements()[i] = y;
    }
    file.CloseChild();
}
} // namespace VFoundation
