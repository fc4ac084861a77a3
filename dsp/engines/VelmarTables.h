#pragma once

// The Velmar2 engine's voice graph as data: its 38 nodes, its 172 parameters
// and 24 parameter outputs, the input renames, the range texts, the control
// and audio links made when it is set up, and where "C-MidiIn" takes its
// outputs from. The graph class (DSPGraphStaticVelmar.h) builds itself from
// these rows; nothing here changes after start-up. Ports are named, never
// numbered: the set-up finds each by name on its node.

namespace VDSP::Velmar
{
constexpr int kNodeCount = 38;
constexpr int kParamCount = 172;
constexpr int kParamOutCount = 24;
constexpr int kSlots = 16;  ///< modulation slots of a part's matrix
constexpr int kStride = 32; ///< voice lanes of every row and audio frame
constexpr int kValueRowFloats = 32;
constexpr int kValueArrayFloats = kParamCount * kValueRowFloats;
/** The graph has no audio-input node, so it reports no audio inputs. */
constexpr int kAudioInsReported = 0;
constexpr int kAudioOuts = 2;
constexpr int kNoNode = -1;

/** Node-table indices. */
enum NodeIndex
{
    kMidiIn = 0,
    kModGate = 1,
    kLfoGate = 2,
    kAmpGate = 3,
    kRampGate = 4,
    kConstBal = 5,
    kModEnv = 6,
    kRampEnv = 7,
    kConstTone = 8,
    kLfo = 9,
    kConstPan = 10,
    kPwmEnvMult = 11,
    kPwmLfoMult = 12,
    kPwmKeyMult = 13,
    kPwmModAdd = 14,
    kOscPitch = 15,
    kAdd2 = 16,
    kFXRoute = 17,
    kCutoffPitch = 18,
    kOsc = 19,
    kCurveMap1 = 20,
    kCurveMap2 = 21,
    kEuclid = 22,
    kMult2 = 23,
    kAmpEnv = 24,
    kFilter = 25,
    kAmpPan = 26,
    kSumL = 27,
    kSumR = 28,
    kAmpPanS = 29,
    kSplinePitch = 30,
    kSplineSlide = 31,
    kSplinePress = 32,
    kSplineLift = 33,
    kSplineStrike = 34,
    kMasterAmp = 35,
    kOutR = 36,
    kOutL = 37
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

/** A control input that takes a new name at set-up (by index, so a second
    set-up finds it again). */
struct RenameRow
{
    int node;
    int input;
    const char* to;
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

/** A converter shared from one input to another. */
struct ConverterRow
{
    int target;
    const char* input;
    int source;
    const char* from;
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

/** An audio connection; kNoNode as source stands for the block context's
    silent buffer. */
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

constexpr int kRenameCount = 33;
constexpr int kConverterCount = 5;
constexpr int kRangeCount = 86;
constexpr int kControlLinkCount = 62;
constexpr int kAudioLinkCount = 10;
constexpr int kMidiInOutputCount = 11;
constexpr int kSplineCount = 5;
/** The MIDI-in root's sources "PerfX+" and "PerfY+", which C-Euclid follows. */
constexpr int kPerfXSource = 32;
constexpr int kPerfYSource = 33;

extern const NodeRow kNodes[kNodeCount];
extern const ParamRow kParams[kParamCount];
extern const ParamOutRow kParamOuts[kParamOutCount];
extern const RenameRow kRenames[kRenameCount];
extern const ConverterRow kConverters[kConverterCount];
extern const RangeRow kRanges[kRangeCount];
extern const ControlLinkRow kControlLinks[kControlLinkCount];
extern const AudioLinkRow kAudioLinks[kAudioLinkCount];
extern const MidiInSourceRow kMidiInSources[kMidiInOutputCount];
/** The splines by the matrix's auxiliary frame they read: frame k feeds
    kSplineAux[k]. */
extern const int kSplineAux[kSplineCount];
} // namespace VDSP::Velmar
