#pragma once

// The drum engine's voice graph as data: its nodes, its 171 parameters and
// 23 parameter outputs, the input renames, the range texts and the control
// and audio links made when it is set up, and the layout of its value rows.
// The graph class (DSPGraphStaticOmbrelith.h) builds itself from these rows;
// nothing here changes after start-up.

namespace VDSP::Ombrelith
{
constexpr int kNodeCount = 31;
constexpr int kParamCount = 171;
constexpr int kParamOutCount = 23;
constexpr int kSlots = 16;          ///< modulation slots of a part's matrix
constexpr int kStride = 4;          ///< voice lanes of every row and audio frame
constexpr int kValueRowFloats = 32; ///< floats of one parameter's value row
constexpr int kValueArrayFloats = kParamCount * kValueRowFloats;
constexpr int kAudioInsReported = 2;
constexpr int kAudioOuts = 2;
constexpr int kNoNode = -1;

/** Node-table indices. */
enum NodeIndex
{
    kMidiIn = 0,
    kSwitch8 = 1,
    kLfoGate = 2,
    kConstTone = 3,
    kConstBal = 4,
    kCurve1 = 5,
    kCurve5 = 9,
    kWaveOsc = 10,
    kLfo = 11,
    kSampGateSwitch = 12,
    kRomple = 13,
    kMixSyn = 14,
    kFilter = 15,
    kAmpEnvGateSwitch = 16,
    kAmpEnv = 17,
    kRampGateSwitch = 18,
    kAdd2 = 19,
    kRamp = 20,
    kModEnvGateSwitch = 21,
    kMixPost = 22,
    kModEnv = 23,
    kAmpPan = 24,
    kSumL = 25,
    kSumR = 26,
    kMasterAmp = 27,
    kOutR = 28,
    kOutL = 29,
    kFXRoute = 30
};

struct NodeRow
{
    const char* name;      ///< the node's name in the graph (not unique)
    const char* className; ///< the node class, for reading the table
};

/** A parameter: the node and control input it drives (kNoNode and null
    for the thirteen parameters without a port) and that input's index in
    its node class's port order. */
struct ParamRow
{
    const char* name;
    int node;
    const char* port;
    int portIndex;
};

/** A parameter output: a node's control output. */
struct ParamOutRow
{
    const char* name;
    int node;
    const char* port;
    int portIndex;
};

/** A control input that takes a new name at set-up (by index, so a second
    set-up finds it again). */
struct RenameRow
{
    int node;
    int input;
    const char* from;
    const char* to;
};

/** A "Switch" input's range: its first choice to choice `lastChoice`, with
    the first choice as value ("In1" to "In7" or "In4" when first set up). */
struct SwitchRangeRow
{
    int node;
    int lastChoice;
};

/** Value, minimum and maximum texts of a control input. */
struct RangeRow
{
    int node;
    const char* input;
    const char* value;
    const char* minimum;
    const char* maximum;
};

/** A control connection: input `input` of `target` reads output `output` of
    `source`. Inputs of the "C-MidiIn" node stand for the MIDI-in root's. */
struct ControlLinkRow
{
    int target;
    int input;
    const char* inputName; ///< the input's name after the renames
    int source;
    int output;
    const char* outputName;
};

/** An audio connection: `input` of `target` reads the buffer of `output` of `source`. */
struct AudioLinkRow
{
    int target;
    const char* input;
    int source;
    const char* output;
};

/** Where "C-MidiIn" takes output k from: a per-voice source row of the
    MIDI-in root, or one of its part-wide values. */
struct MidiInSourceRow
{
    const char* output;
    int source;
    bool perVoice;
};

constexpr int kRenameCount = 24;
constexpr int kSwitchRangeCount = 5;
constexpr int kRangeCount = 74;
constexpr int kControlLinkCount = 32;
constexpr int kAudioLinkCount = 22;
constexpr int kMidiInOutputCount = 11;
constexpr int kCurveAuxFirst = 8; ///< matrix aux frames 8..12 feed "CCurve1".."CCurve5"

extern const NodeRow kNodes[kNodeCount];
extern const ParamRow kParams[kParamCount];
extern const ParamOutRow kParamOuts[kParamOutCount];
extern const RenameRow kRenames[kRenameCount];
extern const SwitchRangeRow kSwitchRanges[kSwitchRangeCount];
extern const RangeRow kRanges[kRangeCount];
extern const ControlLinkRow kControlLinks[kControlLinkCount];
extern const AudioLinkRow kAudioLinks[kAudioLinkCount];
extern const MidiInSourceRow kMidiInSources[kMidiInOutputCount];
} // namespace VDSP::Ombrelith
