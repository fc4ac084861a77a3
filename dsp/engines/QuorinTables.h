#pragma once

// The synth engine's voice graph "Quorin2" as data: its 48 nodes, its 295
// parameters and 67 parameter outputs, the gate-source switches with their
// choices, the range texts and the control and audio links made when it is
// set up. The graph class (DSPGraphStaticQuorin.h) builds itself from these
// rows; nothing here changes after start-up. Ports are named, and resolved
// to indices once, when the graph is built or set up.

namespace VDSP::Quorin
{
constexpr int kNodeCount = 48;
constexpr int kParamCount = 295;
constexpr int kParamOutCount = 67;
constexpr int kSlots = 24;          ///< modulation slots of a part's matrix
constexpr int kStride = 32;         ///< voice lanes of every row and audio frame
constexpr int kValueRowFloats = 32; ///< floats of one parameter's value row
constexpr int kValueArrayFloats = kParamCount * kValueRowFloats;
constexpr int kAudioInsReported = 2; ///< reported; the graph has no audio-input node
constexpr int kAudioOuts = 4;
constexpr int kNoNode = -1;

/** Node-table places. */
enum NodeIndex
{
    kMidiIn = 0,
    kSwitch1 = 1, ///< "RampGate"
    kSwitch2 = 2, ///< "Env2Gate"
    kSwitch3 = 3, ///< "Lfo1Gate"
    kSwitch4 = 4, ///< "Lfo2Gate"
    kSwitch5 = 5, ///< "AmpGate"
    kSwitch6 = 6, ///< "Env1Gate"
    kOscPitch = 7,
    kFunc1 = 8,
    kEnv1 = 9,
    kRamp = 10,
    kLfo1 = 11,
    kLfo2 = 12,
    kConst = 13,
    kEnv2 = 14,
    kEuclid = 15,
    kOsc1Pitch = 16,
    kOsc3Pitch = 17,
    kCutoffPitch = 18,
    kOsc2Pitch = 19,
    kOsc = 20,
    kFiltEnv2Pitch = 21,
    kAmpGateMult = 22,
    kAmpEnv = 23,
    kFilt1LinkMult = 24,
    kFilt1Pitch = 25,
    kFilt2LinkMult = 26,
    kFilt2Pitch = 27,
    kFilter = 28,
    kAmpPan = 29,
    kSplinePress = 30,
    kSplineLift = 31,
    kSplineSlide = 32,
    kSplineStrike = 33,
    kSumR2 = 34,
    kSumL = 35,
    kSumR = 36,
    kSumL2 = 37,
    kSplinePitch = 38,
    kSplineU1 = 39,
    kSplineU2 = 40,
    kSplineU3 = 41,
    kFXRoute = 42,
    kMasterAmp = 43,
    kOutL = 44,
    kOutR = 45,
    kOutL2 = 46,
    kOutR2 = 47
};

struct NodeRow
{
    const char* name;      ///< the node's name in the graph (not unique)
    const char* className; ///< the node class, for reading the table
};

/** A parameter: the node and control input it drives (kNoNode and null for
    the thirteen parameters without a port). */
struct ParamRow
{
    const char* name;
    int node;
    const char* port;
};

/** A parameter output: a node's control output. */
struct ParamOutRow
{
    const char* name;
    int node;
    const char* port;
};

constexpr int kMaxChoices = 9;

/** A gate-source switch: the node its "Out" feeds (input `feeds`) and its
    choices in input order; input In k takes the name of choice k and reads
    the source of that name (kChoiceSources). */
struct SwitchRow
{
    int node;
    int target;
    const char* feeds;
    const char* choices[kMaxChoices];
};

/** The output a choice name stands for, the same in every switch. */
struct ChoiceSourceRow
{
    const char* choice;
    int node;
    const char* output;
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

/** A control connection: `input` of `target` reads `output` of `source`.
    Inputs of "C-MidiIn" stand for the MIDI-in root's. */
struct ControlLinkRow
{
    int target;
    const char* input;
    int source;
    const char* output;
};

/** An audio connection: `input` of `target` reads the buffer of `output` of `source`. */
struct AudioLinkRow
{
    int target;
    const char* input;
    int source;
    const char* output;
};

constexpr int kSwitchCount = 6;
constexpr int kChoiceSourceCount = 12;
constexpr int kRangeCount = 90;
constexpr int kControlLinkCount = 49;
constexpr int kAudioLinkCount = 15;
constexpr int kMathsFrames = 8;      ///< matrix aux frames 0..7 feed the MIDI-in root's four combiners
constexpr int kSplineFrameFirst = 8; ///< frames 8..15 feed the splines of kSplineFrames
constexpr int kSplineFrameCount = 8;
constexpr int kPerfXSource = 32; ///< the MIDI-in root's "PerfX+"; "PerfY+" follows

extern const NodeRow kNodes[kNodeCount];
extern const ParamRow kParams[kParamCount];
extern const ParamOutRow kParamOuts[kParamOutCount];
extern const SwitchRow kSwitches[kSwitchCount];
extern const ChoiceSourceRow kChoiceSources[kChoiceSourceCount];
extern const RangeRow kRanges[kRangeCount];
extern const ControlLinkRow kControlLinks[kControlLinkCount];
extern const AudioLinkRow kAudioLinks[kAudioLinkCount];
extern const int kSplineFrames[kSplineFrameCount];
} // namespace VDSP::Quorin
