#include "dsp/engines/OmbrelithTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

using namespace VDSP::Ombrelith;

TEST (OmbrelithTables, CountsAndPortlessParameters)
{
    EXPECT_EQ (sizeof (kNodes) / sizeof (kNodes[0]), 31u);
    EXPECT_EQ (sizeof (kParams) / sizeof (kParams[0]), 171u);
    EXPECT_EQ (sizeof (kParamOuts) / sizeof (kParamOuts[0]), 23u);
    EXPECT_EQ (kRenameCount, 24);
    EXPECT_EQ (kSwitchRangeCount + kRangeCount, 79);
    EXPECT_EQ (kControlLinkCount, 32);
    EXPECT_EQ (kAudioLinkCount, 22);
    EXPECT_EQ (kValueArrayFloats, 5472);

    std::set<int> portless;
    for (int i = 0; i < kParamCount; ++i)
    {
        const ParamRow& row = kParams[i];
        if (row.node == kNoNode)
        {
            portless.insert (i);
            EXPECT_EQ (row.port, nullptr) << row.name;
        }
        else
        {
            EXPECT_GE (row.node, 0) << row.name;
            EXPECT_LT (row.node, kNodeCount) << row.name;
            ASSERT_NE (row.port, nullptr) << row.name;
        }
    }
    const std::set<int> expected = { 0, 1, 2, 3, 4, 136, 137, 138, 139, 140, 141, 142, 143 };
    EXPECT_EQ (portless, expected);
}

TEST (OmbrelithTables, NamesUniqueWhereTheyMustBe)
{
    std::set<std::string> params, outs;
    for (const ParamRow& row : kParams)
        EXPECT_TRUE (params.insert (row.name).second) << row.name;
    for (const ParamOutRow& row : kParamOuts)
        EXPECT_TRUE (outs.insert (row.name).second) << row.name;

    // Node names repeat: four switches, two constants, two summers.
    std::multiset<std::string> nodes;
    for (const NodeRow& row : kNodes)
        nodes.insert (row.name);
    EXPECT_EQ (nodes.count ("C-Switch4"), 4u);
    EXPECT_EQ (nodes.count ("C-Const"), 2u);
    EXPECT_EQ (nodes.count ("A-PolyToMono"), 2u);
    for (int i : { 12, 16, 18, 21 })
        EXPECT_STREQ (kNodes[i].name, "C-Switch4");
    EXPECT_STREQ (kNodes[kOutR].name, "R");
    EXPECT_STREQ (kNodes[kOutL].name, "L");
}

TEST (OmbrelithTables, SampleRows)
{
    struct Case
    {
        int index;
        const char* name;
        int node;
        const char* port;
        int portIndex;
    };
    const Case cases[] = {
        { 5, "Cutoff", 15, "Pitch", 2 },          { 20, "Amp", 24, "Amp", 0 },
        { 22, "LfoRate", 11, "Freq", 4 },          { 25, "LfoPw", 11, "Asym", 7 },
        { 27, "Level", 24, "Post", 3 },            { 32, "Hold", 0, "Sustain", 1 },
        { 35, "AnalogNoise", 0, "AnalogNoise", 18 }, { 38, "LfoSubRate", 11, "SubRation", 10 },
        { 39, "MasterVolume", 27, "Amp", 0 },      { 42, "WaveStack", 10, "Unison", 2 },
        { 45, "MixNoiseWidth", 14, "NoiseWidth", 36 }, { 59, "FmShape", 10, "FMMode", 7 },
        { 99, "Curve5P23", 9, "P23", 7 },          { 124, "SampGateMode", 12, "Switch", 0 },
        { 127, "AmpEnvGate", 16, "Switch", 0 },    { 135, "SampLayer", 13, "WaveLayer", 2 },
        { 147, "FxLevel2", 30, "Level2", 3 },      { 155, "MixSubLevelMod2", 14, "4Mod2", 31 },
        { 165, "SampWaveAmp", 13, "WaveAmp", 8 },  { 170, "Curve5Slew", 9, "Slew", 12 },
    };
    for (const Case& c : cases)
    {
        const ParamRow& row = kParams[c.index];
        EXPECT_STREQ (row.name, c.name);
        EXPECT_EQ (row.node, c.node) << c.name;
        EXPECT_STREQ (row.port, c.port) << c.name;
        EXPECT_EQ (row.portIndex, c.portIndex) << c.name;
    }

    // "Lfo±" is stored as UTF-8.
    const unsigned char lfoPm[] = { 0x4C, 0x66, 0x6F, 0xC2, 0xB1, 0 };
    EXPECT_EQ (std::memcmp (kParamOuts[10].name, lfoPm, sizeof (lfoPm)), 0);
    EXPECT_STREQ (kParamOuts[11].name, "Lfo+Sub");
    EXPECT_EQ (kParamOuts[11].node, kAdd2);
    EXPECT_STREQ (kParamOuts[14].port, "TransOut2");
    EXPECT_EQ (kParamOuts[14].portIndex, 7);

    // The quality texts end in one blank; "AmpLin" gets three equal texts.
    int qRows = 0;
    for (const RangeRow& row : kRanges)
    {
        if (row.node == kMixSyn && std::strncmp (row.input, "FQ", 2) == 0)
        {
            ++qRows;
            EXPECT_STREQ (row.value, "2.00 ");
            EXPECT_STREQ (row.minimum, "1.19 ");
            EXPECT_STREQ (row.maximum, "16.00 ");
        }
        if (row.node == kAmpPan && std::strcmp (row.input, "AmpLin") == 0)
        {
            EXPECT_STREQ (row.minimum, "1.00");
            EXPECT_STREQ (row.maximum, "1.00");
        }
    }
    EXPECT_EQ (qRows, 4);

    // The output path: amplifier "Out1" to "R" and "Out2" to "L".
    EXPECT_EQ (kAudioLinks[19].target, kSumR);
    EXPECT_STREQ (kAudioLinks[19].output, "Out1");
    EXPECT_EQ (kAudioLinks[20].target, kOutR);
    EXPECT_EQ (kAudioLinks[20].source, kSumR);
    EXPECT_EQ (kAudioLinks[21].target, kOutL);
    EXPECT_EQ (kAudioLinks[21].source, kSumL);
}
