#include "DspFrameworkTestSupport.h"

#include "dsp/framework/VConvertLevel.h"
#include "dsp/framework/VConvertTempo.h"
#include "dsp/framework/VDSPPort.h"
#include "foundation/VXMLFile.h"

#include <cmath>

using namespace VDSP;
using namespace VFoundation;

namespace
{
class PortTest : public kavi::test::DspFrameworkTest
{
};

VDSPPortControlIn* readDescription (const char* attributes)
{
    VString text ((std::string ("<root><VDSPPortControlIn ") + attributes + "/></root>").c_str());
    VXMLFile f;
    if (! f.ReadFileFromString (text, "root"))
        return nullptr;
    auto* d = new VDSPPortControlIn ("x");
    f.ReadObject ("", d);
    return d;
}
} // namespace

TEST_F (PortTest, ValueModel)
{
    SPortControlIn port ("p");
    port.SetValue (5.0f);
    EXPECT_FLOAT_EQ (port.GetValue(), 5.0f);
    EXPECT_FLOAT_EQ (port.GetValue01(), 1.0f);

    SPortControlIn reversed ("r", 0.0f, 1.0f, 0.0f, ConvertHelpers::sc_double);
    reversed.SetValue (0.25f);
    EXPECT_FLOAT_EQ (reversed.GetValue01(), 0.75f);

    SPortControlIn flat ("f", 3.0f, 3.0f, 3.0f, ConvertHelpers::sc_double);
    EXPECT_FLOAT_EQ (flat.GetValue01(), 1.0f);

    SPortControlIn narrowed ("n");
    narrowed.SetMin (1.0f);
    EXPECT_FLOAT_EQ (narrowed.GetMin(), 1.0f);
    EXPECT_FLOAT_EQ (narrowed.GetMax(), 1e-8f);

    SPortControlIn unit ("u");
    unit.SetValue01 (std::nanf (""));
    EXPECT_FLOAT_EQ (unit.GetValue01(), 0.0f);
    unit.SetValue01 (2.0f);
    EXPECT_FLOAT_EQ (unit.GetValue(), 1.0f);
    EXPECT_FLOAT_EQ (unit.GetValueFromValue01 (2.0f), 2.0f);

    SPortControlIn extended ("e");
    extended.SetValueExtendMinMax (-3.0f);
    EXPECT_FLOAT_EQ (extended.GetMin(), -3.0f);
    EXPECT_FLOAT_EQ (extended.GetValue01(), 0.0f);
}

TEST_F (PortTest, ChoicesAndTextConstructors)
{
    SPortControlIn sw ("Sync", 1, VConvertSwitch::Get());
    EXPECT_TRUE (sw.IsEnum());
    EXPECT_FLOAT_EQ (sw.GetMax(), 1.0f);
    SPortControlIn fromRange ("Mode", 1.0f, 2.0f, 9.0f, ConvertHelpers::sc_switch);
    EXPECT_FLOAT_EQ (fromRange.GetMin(), 0.0f);
    EXPECT_FLOAT_EQ (fromRange.GetMax(), 1.0f);

    SPortControlIn four ("c", 0.0f, 0.0f, 4.0f, ConvertHelpers::sc_double);
    EXPECT_EQ (four.ConvertValue01ToEnum (0.5f), 2);
    SPortControlIn three ("c", 0.0f, 0.0f, 3.0f, ConvertHelpers::sc_double);
    EXPECT_EQ (three.ConvertValue01ToEnum (0.5f), 2);

    SPortControlIn pitch ("Pitch", "0 st", "-36 st", "36 st", ConvertHelpers::sc_pitch_relative);
    EXPECT_FLOAT_EQ (pitch.GetMin(), -3.0f);
    EXPECT_FLOAT_EQ (pitch.GetMax(), 3.0f);
    EXPECT_FLOAT_EQ (pitch.GetValue01(), 0.5f);
    char buf[64];
    pitch.ConvertToText01 (1.0f, buf, 64);
    EXPECT_STREQ (buf, "+36.00 st");
    EXPECT_FLOAT_EQ (pitch.ConvertFromText01Exact ("+48 st", VDSPPortConvert::kExact), 1.0f);

    // The mode port selects the converter's text form.
    SPortControlIn sync ("Sync", 1, VConvertSwitch::Get());
    SPortControlIn rate ("Time", "1/4 note", "1/64 note", "4 note", ConvertHelpers::sc_time_beat, &sync);
    rate.ConvertToText (rate.GetValue(), buf, 64);
    EXPECT_STREQ (buf, "1/4 note");
    sync.SetValue (0.0f);
    rate.ConvertToText (0.0f, buf, 64);
    EXPECT_STREQ (buf, "500.00 ms");
    const float modeOffset[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
    sync.SetConnection (modeOffset); // connected: first voice's value plus the port's own
    EXPECT_FLOAT_EQ (rate.GetModeValue(), 1.0f);
}

TEST_F (PortTest, DescriptionsReadPendingTexts)
{
    auto* both = readDescription ("name=\"Gain\" uval=\"3 dB\" val=\"0.7\"");
    ASSERT_NE (both, nullptr);
    EXPECT_STREQ (both->m_port.GetName(), "Gain");
    EXPECT_STREQ (both->GetValStr(), "3 dB");
    EXPECT_FLOAT_EQ (both->m_port.GetValue(), 0.0f);
    both->Release();

    auto* old = readDescription ("name=\"Mode\" enum_val=\"2\" val=\"0.7\" min=\"-1\" max=\"4\"");
    EXPECT_FLOAT_EQ (old->m_port.GetValue(), 0.0f);
    EXPECT_FLOAT_EQ (old->m_port.GetMin(), -1.0f);
    EXPECT_FLOAT_EQ (old->m_port.GetMax(), 4.0f);
    old->Release();

    VDSPPortArray array;
    auto* pending = readDescription ("name=\"x\" uval=\"5\" umax=\"8\"");
    array.AddPort (0, pending, true);
    array.UpdateValuesFromStrings();
    EXPECT_FLOAT_EQ (array.ControlIn (0)->m_port.GetValue(), 5.0f);
    EXPECT_FLOAT_EQ (array.ControlIn (0)->m_port.GetMax(), 8.0f);
    EXPECT_EQ (array.ControlIn (0)->GetValStr(), nullptr);
    EXPECT_EQ (array.ControlIn (0)->m_port.GetID(), (SPortID { 0, 0 }));
}

TEST_F (PortTest, ArrayLookupsAndSharedNames)
{
    SPortControlIn in ("Same");
    SPortControlOut out ("Same");
    VDSPPortArray array;
    auto* inDescription = new VDSPPortControlIn (&in);
    array.AddPort (0, inDescription, true);
    array.AddPort (0, new VDSPPortControlOut (&out), true);
    array.AddPort (0, new VDSPPortAudioOut ("Audio"), true);
    EXPECT_EQ (array.GetPortIDFromName ("Same"), (SPortID { 3, 0 }));
    EXPECT_EQ (array.GetInPortIDFromName ("Same"), (SPortID { 0, 0 }));
    EXPECT_EQ (array.GetOutPortIDFromName ("Audio"), (SPortID { 4, 0 }));
    EXPECT_EQ (array.GetPortIDFromName ("none"), (SPortID {}));
    EXPECT_STREQ (array.GetNameFromPortID ({ 2, 0 }).CString(), "");
    EXPECT_STREQ (array.GetNameFromPortID ({ 4, 0 }).CString(), "Audio");

    // A description made from a port shares its name string.
    *inDescription->m_port.m_name = "Renamed";
    EXPECT_STREQ (in.GetName(), "Renamed");

    VDSPPortArray copy (array);
    EXPECT_EQ (copy.ControlOutCount(), 1);
    EXPECT_NE (copy.ControlIn (0), array.ControlIn (0));
}
