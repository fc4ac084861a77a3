#include "synth_engine/VIAudioEffectX.h"

#include <cstring>

namespace DIZeruv
{
void vst_strncpy (char* dst, const char* src, int n)
{
    if (dst == nullptr || n <= 0)
        return;
    std::strncpy (dst, src != nullptr ? src : "", static_cast<size_t> (n));
    dst[n - 1] = 0;
}

namespace
{
VstIntPtr dispatchThunk (AEffect* e, int opcode, int index, VstIntPtr value, void* ptr, float opt)
{
    VIAudioEffectX* object = VIAudioEffectX::fromEffect (e);
    if (object == nullptr)
        return 0;
    const VstIntPtr result = object->dispatcher (opcode, index, value, ptr, opt);
    if (opcode == 1)
    {
        // A close that answers 0 hands the object back to us; one that answers
        // true keeps it alive and releases it its own way.
        if (result == 0)
            delete object;
        return 1;
    }
    return result;
}
void processThunk (AEffect* e, float** in, float** out, int n)
{
    if (auto* o = VIAudioEffectX::fromEffect (e))
        o->process (in, out, n);
}
void processReplacingThunk (AEffect* e, float** in, float** out, int n)
{
    if (auto* o = VIAudioEffectX::fromEffect (e))
        o->processReplacing (in, out, n);
}
void processDoubleReplacingThunk (AEffect* e, double** in, double** out, int n)
{
    if (auto* o = VIAudioEffectX::fromEffect (e))
        o->processDoubleReplacing (in, out, n);
}
void setParameterThunk (AEffect* e, int index, float value)
{
    if (auto* o = VIAudioEffectX::fromEffect (e))
        o->setParameter (index, value);
}
float getParameterThunk (AEffect* e, int index)
{
    auto* o = VIAudioEffectX::fromEffect (e);
    return o != nullptr ? o->getParameter (index) : 0.0f;
}
} // namespace

VIAudioEffectX::VIAudioEffectX (AudioMasterFn master, const char* vendor, const char* name, int numPrograms,
                                int numParams, std::int32_t uniqueID, bool isSynth, bool canDoubleReplacing,
                                bool programsAreChunks, bool hasEditor)
    : audioMaster (master), effectName (name), vendorName (vendor)
{
    std::memset (&effect, 0, sizeof (effect));
    std::memset (&editorRect, 0, sizeof (editorRect));
    effect.magic = kMagic;
    effect.dispatcher = &dispatchThunk;
    effect.process = &processThunk;
    effect.setParameter = &setParameterThunk;
    effect.getParameter = &getParameterThunk;
    effect.numPrograms = numPrograms;
    effect.numParams = numParams;
    effect.numInputs = 2;
    effect.numOutputs = 2;
    VstIntPtr flags = kFlagCanReplacing;
    if (programsAreChunks)
        flags |= kFlagProgramChunks;
    if (canDoubleReplacing)
        flags |= kFlagCanDoubleReplacing;
    if (isSynth)
        flags |= kFlagIsSynth;
    if (hasEditor)
        flags |= kFlagHasEditor;
    effect.flags = flags;
    effect.float1 = 1.0f; // ioRatio
    effect.object = this;
    effect.user = nullptr;
    effect.uniqueID = uniqueID;
    effect.version = 2400;
    effect.processReplacing = &processReplacingThunk;
    effect.processDoubleReplacing = &processDoubleReplacingThunk;

    if (audioMaster != nullptr)
        audioMaster (&effect, 33, 0, 0, hostProductString, 0.0f);
    hostProductString[sizeof (hostProductString) - 1] = 0;
}

VIAudioEffectX::~VIAudioEffectX() = default;

VstIntPtr VIAudioEffectX::dispatcher (int opcode, int index, VstIntPtr value, void* ptr, float opt)
{
    const auto b = [] (bool x) -> VstIntPtr { return x ? 1 : 0; };
    switch (opcode)
    {
        case 0: open(); return 0;
        case 1: return b (close());
        case 2: setProgram (static_cast<int> (value)); return 0;
        case 3: return getProgram();
        case 4: setProgramName (static_cast<char*> (ptr)); return 0;
        case 5: getProgramName (static_cast<char*> (ptr), false); return 0;
        case 6: getParameterLabel (index, static_cast<char*> (ptr)); return 0;
        case 7: getParameterDisplay (index, static_cast<char*> (ptr)); return 0;
        case 8: getParameterName (index, static_cast<char*> (ptr)); return 0;
        case 10: setSampleRate (opt); return 0;
        case 11: setBlockSize (static_cast<int> (value)); return 0;
        case 12:
            if (value == 0)
                suspend();
            else
            {
                resume();
                if ((effect.flags & kFlagIsSynth) != 0 || canDo ("receiveVstMidiEvent") == 1)
                    callAudioMaster (6, 1, 1, nullptr, 0.0f);
            }
            return 0;
        case 13: return b (editor_getRect (static_cast<ERect**> (ptr)));
        case 14: return b (editor_open (ptr));
        case 15: editor_close(); return 0;
        case 19: editor_idle(); return 0;
        case 23: return getChunk (static_cast<void**> (ptr), index);
        case 24: return setChunk (ptr, static_cast<int> (value), index);
        case 25: return processEvents (static_cast<VstEvents*> (ptr));
        case 26: return b (canParameterBeAutomated (index));
        case 27: return b (string2parameter (index, static_cast<char*> (ptr)));
        case 29: return b (getProgramNameIndexed (static_cast<int> (value), index, static_cast<char*> (ptr)));
        case 33: return b (getInputProperties (index, static_cast<VstPinProperties*> (ptr)));
        case 34: return b (getOutputProperties (index, static_cast<VstPinProperties*> (ptr)));
        case 35: return getPlugCategory();
        case 38: return b (offlineNotify (static_cast<VstAudioFile*> (ptr), static_cast<int> (value), index != 0));
        case 39: return b (offlinePrepare (static_cast<VstOfflineTask*> (ptr), static_cast<int> (value)));
        case 40: return b (offlineRun (static_cast<VstOfflineTask*> (ptr), static_cast<int> (value)));
        case 41: return b (processVariableIo (static_cast<VstVariableIo*> (ptr)));
        case 42:
            return b (setSpeakerArrangement (reinterpret_cast<VstSpeakerArrangement*> (value),
                                             static_cast<VstSpeakerArrangement*> (ptr)));
        case 44: return b (setBypass (value != 0));
        case 45: return b (getEffectName (static_cast<char*> (ptr)));
        case 47: return b (getVendorString (static_cast<char*> (ptr)));
        case 48: return b (getProductString (static_cast<char*> (ptr)));
        case 49: return getVendorVersion();
        case 50: return vendorSpecific (index, value, ptr, opt);
        case 51: return ptr != nullptr ? canDo (static_cast<const char*> (ptr)) : 0;
        case 52: return getGetTailSize();
        case 56: return b (getParameterProperties (index, static_cast<VstParameterPropertiesRecord*> (ptr)));
        case 58: return getVstVersion();
        case 62: return getMidiProgramName (index, static_cast<MidiProgramName*> (ptr));
        case 63: return getCurrentMidiProgram (index, static_cast<MidiProgramName*> (ptr));
        case 64: return getMidiProgramCategory (index, static_cast<MidiProgramCategory*> (ptr));
        case 65: return b (hasMidiProgramsChanged (index));
        case 66: return b (getMidiKeyName (index, static_cast<MidiKeyName*> (ptr)));
        case 67: return b (beginSetProgram());
        case 68: return b (endSetProgram());
        case 69:
            return b (getSpeakerArrangement (reinterpret_cast<VstSpeakerArrangement**> (value),
                                             static_cast<VstSpeakerArrangement**> (ptr)));
        case 71: return startProcess();
        case 72: return stopProcess();
        case 73: return setTotalSampleToProcess (static_cast<int> (value));
        case 74: return b (setPanLaw (static_cast<int> (value), opt));
        case 75: return beginLoadBank (static_cast<VstPatchChunkInfo*> (ptr));
        case 76: return beginLoadProgram (static_cast<VstPatchChunkInfo*> (ptr));
        case 77: return b (setProcessPrecision (static_cast<int> (value)));
        case 78: return getNumMidiInputChannels();
        case 79: return getNumMidiOutputChannels();
        default: return 0;
    }
}

bool VIAudioEffectX::editor_getRect (ERect** rect)
{
    if (rect != nullptr)
        *rect = &editorRect;
    return true;
}

bool VIAudioEffectX::editor_open (void* window)
{
    systemWindow = window;
    return false;
}

void VIAudioEffectX::getParameterLabel (int, char* text) { if (text != nullptr) text[0] = 0; }
void VIAudioEffectX::getParameterDisplay (int, char* text) { if (text != nullptr) text[0] = 0; }
void VIAudioEffectX::getParameterName (int, char* text) { if (text != nullptr) text[0] = 0; }
void VIAudioEffectX::getProgramName (char* name, bool) { if (name != nullptr) name[0] = 0; }

bool VIAudioEffectX::callAudioMaster (int opcode, int index, VstIntPtr value, void* ptr, float opt)
{
    if (audioMaster == nullptr)
        return false;
    return audioMaster (&effect, opcode, index, value, ptr, opt) != 0;
}

VstIntPtr VIAudioEffectX::queryAudioMaster (int opcode, int index, VstIntPtr value, void* ptr, float opt,
                                            VstIntPtr fallback)
{
    if (audioMaster == nullptr)
        return fallback;
    return audioMaster (&effect, opcode, index, value, ptr, opt);
}

void VIAudioEffectX::setParameterAutomated (int index, float value)
{
    setParameter (index, value);
    if (index < effect.numParams)
        callAudioMaster (0, index, 0, nullptr, value);
}

bool VIAudioEffectX::beginEdit (int index)
{
    if (index >= effect.numParams)
        return true;
    return callAudioMaster (43, index, 0, nullptr, 0.0f);
}

bool VIAudioEffectX::endEdit (int index)
{
    if (index >= effect.numParams)
        return true;
    return callAudioMaster (44, index, 0, nullptr, 0.0f);
}

VstIntPtr VIAudioEffectX::getMasterVersion() { return queryAudioMaster (1, 0, 0, nullptr, 0.0f, 1); }
VstIntPtr VIAudioEffectX::getCurrentUniqueId() { return queryAudioMaster (2, 0, 0, nullptr, 0.0f, 0); }
bool VIAudioEffectX::masterIdle() { return callAudioMaster (3, 0, 0, nullptr, 0.0f); }

bool VIAudioEffectX::isInputConnected (int input)
{
    // The host answers 0 for a connected pin.
    if (audioMaster == nullptr)
        return false;
    return audioMaster (&effect, 4, input, 0, nullptr, 0.0f) == 0;
}

bool VIAudioEffectX::isOutputConnected (int output)
{
    if (audioMaster == nullptr)
        return false;
    return audioMaster (&effect, 4, output, 1, nullptr, 0.0f) == 0;
}

VstTimeInfo* VIAudioEffectX::getTimeInfo (int filter)
{
    return reinterpret_cast<VstTimeInfo*> (queryAudioMaster (7, 0, filter, nullptr, 0.0f, 0));
}

bool VIAudioEffectX::sendVstEventsToHost (VstEvents* events) { return callAudioMaster (8, 0, 0, events, 0.0f); }
bool VIAudioEffectX::ioChanged() { return callAudioMaster (13, 0, 0, nullptr, 0.0f); }

bool VIAudioEffectX::sizeWindow (int width, int height)
{
    editorRect.right = static_cast<short> (editorRect.left + width);
    editorRect.bottom = static_cast<short> (editorRect.top + height);
    return callAudioMaster (15, width, height, nullptr, 0.0f);
}

VstIntPtr VIAudioEffectX::getCurrentProcessLevel() { return queryAudioMaster (23, 0, 0, nullptr, 0.0f, 0); }
VstIntPtr VIAudioEffectX::getAutomationState() { return queryAudioMaster (24, 0, 0, nullptr, 0.0f, 0); }
bool VIAudioEffectX::getHostVendorString (char* text) { return callAudioMaster (32, 0, 0, text, 0.0f); }
bool VIAudioEffectX::getHostProductString (char* text) { return callAudioMaster (33, 0, 0, text, 0.0f); }
VstIntPtr VIAudioEffectX::getHostVendorVersion() { return queryAudioMaster (34, 0, 0, nullptr, 0.0f, 0); }
VstIntPtr VIAudioEffectX::hostVendorSpecific (int a, VstIntPtr b, void* p, float x)
{
    return queryAudioMaster (35, a, b, p, x, 0);
}
VstIntPtr VIAudioEffectX::canHostDo (char* text) { return queryAudioMaster (37, 0, 0, text, 0.0f, 0); }
VstIntPtr VIAudioEffectX::getHostLanguage() { return queryAudioMaster (38, 0, 0, nullptr, 0.0f, 0); }
bool VIAudioEffectX::updateDisplay() { return callAudioMaster (42, 0, 0, nullptr, 0.0f); }

bool VIAudioEffectX::getSpeakerArrangement (VstSpeakerArrangement** in, VstSpeakerArrangement** out)
{
    if (in != nullptr)
        *in = nullptr;
    if (out != nullptr)
        *out = nullptr;
    return false;
}

int VIAudioEffectX::getPlugCategory() { return (effect.flags & kFlagIsSynth) != 0 ? 2 : 0; }

bool VIAudioEffectX::getEffectName (char* name)
{
    vst_strncpy (name, effectName, 32);
    return true;
}
bool VIAudioEffectX::getVendorString (char* text)
{
    vst_strncpy (text, vendorName, 64);
    return true;
}
bool VIAudioEffectX::getProductString (char* text)
{
    vst_strncpy (text, effectName, 64);
    return true;
}
} // namespace DIZeruv
