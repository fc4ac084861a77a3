#pragma once

#include "synth_engine/VstEngineTypes.h"

#include <cstdint>

struct VstPatchChunkInfo;
struct VstAudioFile;
struct VstOfflineTask;
struct VstVariableIo;
struct MidiProgramName;
struct MidiProgramCategory;
struct MidiKeyName;

namespace DIZeruv
{
/** Copies at most n bytes and always terminates the text at dst[n - 1]. */
void vst_strncpy (char* dst, const char* src, int n);

/** The VST 2.4-style effect base: owns the effect record the host holds,
    routes the record's functions and the dispatcher opcodes to virtual
    methods with defaults, and wraps the calls back to the host. The object
    must not move after construction: the host holds the record's address. */
class VIAudioEffectX
{
public:
    VIAudioEffectX (AudioMasterFn audioMaster, const char* vendorName, const char* effectName, int numPrograms,
                    int numParams, std::int32_t uniqueID, bool isSynth, bool canDoubleReplacing,
                    bool programsAreChunks, bool hasEditor);
    virtual ~VIAudioEffectX();
    VIAudioEffectX (const VIAudioEffectX&) = delete;
    VIAudioEffectX& operator= (const VIAudioEffectX&) = delete;

    AEffect* getAeffect() { return &effect; }
    static VIAudioEffectX* fromEffect (AEffect* e) { return e != nullptr ? static_cast<VIAudioEffectX*> (e->object) : nullptr; }

    virtual VstIntPtr dispatcher (int opcode, int index, VstIntPtr value, void* ptr, float opt);
    virtual void process (float** inputs, float** outputs, int sampleFrames) {}
    virtual void processReplacing (float** inputs, float** outputs, int sampleFrames) {}
    virtual void processDoubleReplacing (double** inputs, double** outputs, int sampleFrames) {}
    virtual int processEvents (VstEvents*) { return 0; }
    virtual void open() {}
    virtual bool close() { return false; }
    virtual void suspend() {}
    virtual void resume() {}
    virtual void WatchdogTimer() {}
    virtual bool editor_getRect (ERect** rect);
    virtual bool editor_open (void* window);
    virtual void editor_close() { systemWindow = nullptr; }
    virtual void editor_idle() {}
    virtual void setSampleRate (float rate) { sampleRate = rate; }
    virtual void setBlockSize (int size) { blockSize = size; }
    virtual float getSampleRate() { return sampleRate; }
    virtual int getBlockSize() { return blockSize; }
    virtual void setParameter (int index, float value) {}
    virtual float getParameter (int index) { return 0.0f; }
    virtual void getParameterLabel (int index, char* text);
    virtual void getParameterDisplay (int index, char* text);
    virtual void getParameterName (int index, char* text);
    virtual bool canParameterBeAutomated (int index) { return true; }
    virtual bool string2parameter (int index, char* text) { return false; }
    virtual bool getParameterProperties (int index, VstParameterPropertiesRecord* p) { return false; }
    virtual bool callAudioMaster (int opcode, int index, VstIntPtr value, void* ptr, float opt);
    virtual VstIntPtr queryAudioMaster (int opcode, int index, VstIntPtr value, void* ptr, float opt, VstIntPtr fallback);
    virtual void setParameterAutomated (int index, float value);
    virtual bool beginEdit (int index);
    virtual bool endEdit (int index);
    virtual int getProgram() { return 0; }
    virtual void setProgram (int program) {}
    virtual void setProgramName (char* name) {}
    virtual void getProgramName (char* name, bool);
    virtual bool getProgramNameIndexed (int category, int index, char* text) { return false; }
    virtual bool beginSetProgram() { return false; }
    virtual bool endSetProgram() { return false; }
    virtual int beginLoadBank (VstPatchChunkInfo*) { return 0; }
    virtual int beginLoadProgram (VstPatchChunkInfo*) { return 0; }
    virtual int getChunk (void** data, int isPreset) { return 0; }
    virtual int setChunk (void* data, int byteSize, int isPreset) { return 0; }
    virtual VstIntPtr getMasterVersion();
    virtual VstIntPtr getCurrentUniqueId();
    virtual bool masterIdle();
    virtual bool isInputConnected (int input);
    virtual bool isOutputConnected (int output);
    virtual bool ioChanged();
    virtual bool updateDisplay();
    virtual bool sizeWindow (int width, int height);
    virtual bool getInputProperties (int index, VstPinProperties*) { return false; }
    virtual bool getOutputProperties (int index, VstPinProperties*) { return false; }
    virtual bool setSpeakerArrangement (VstSpeakerArrangement* in, VstSpeakerArrangement* out) { return false; }
    virtual bool getSpeakerArrangement (VstSpeakerArrangement** in, VstSpeakerArrangement** out);
    virtual bool setBypass (bool) { return false; }
    virtual bool setPanLaw (int, float) { return false; }
    virtual bool setProcessPrecision (int) { return false; }
    virtual int getNumMidiInputChannels() { return 0; }
    virtual int getNumMidiOutputChannels() { return 0; }
    virtual int startProcess() { return 0; }
    virtual int stopProcess() { return 0; }
    virtual VstTimeInfo* getTimeInfo (int filter);
    virtual VstIntPtr getCurrentProcessLevel();
    virtual VstIntPtr getAutomationState();
    virtual bool sendVstEventsToHost (VstEvents* events);
    virtual bool getHostVendorString (char* text);
    virtual bool getHostProductString (char* text);
    virtual VstIntPtr getHostVendorVersion();
    virtual VstIntPtr hostVendorSpecific (int a, VstIntPtr b, void* p, float x);
    virtual VstIntPtr canHostDo (char* text);
    virtual VstIntPtr getHostLanguage();
    virtual int getGetTailSize() { return 0; }
    virtual bool getEffectName (char* name);
    virtual bool getVendorString (char* text);
    virtual bool getProductString (char* text);
    virtual int getVendorVersion() { return 0; }
    virtual VstIntPtr vendorSpecific (int index, VstIntPtr value, void* ptr, float opt) { return 0; }
    virtual int canDo (const char* text) { return 0; }
    virtual int getVstVersion() { return 2400; }
    virtual int getPlugCategory();
    virtual int getMidiProgramName (int, MidiProgramName*) { return 0; }
    virtual int getCurrentMidiProgram (int, MidiProgramName*) { return -1; }
    virtual int getMidiProgramCategory (int, MidiProgramCategory*) { return 0; }
    virtual bool hasMidiProgramsChanged (int) { return false; }
    virtual bool getMidiKeyName (int, MidiKeyName*) { return false; }
    virtual bool processVariableIo (VstVariableIo*) { return false; }
    virtual int setTotalSampleToProcess (int n) { return n; }
    virtual bool offlineRead (VstOfflineTask*, int, bool) { return false; }
    virtual bool offlineWrite (VstOfflineTask*, int) { return false; }
    virtual bool offlineStart (VstAudioFile*, int, int) { return false; }
    virtual int offlineGetCurrentPass() { return 0; }
    virtual int offlineGetCurrentMetaPass() { return 0; }
    virtual bool offlineNotify (VstAudioFile*, int, bool) { return false; }
    virtual bool offlinePrepare (VstOfflineTask*, int) { return false; }
    virtual bool offlineRun (VstOfflineTask*, int) { return false; }
    virtual int offlineGetNumPasses() { return 0; }
    virtual int offlineGetNumMetaPasses() { return 0; }
    virtual void* getSystemWindow() { return systemWindow; }

    static constexpr std::int32_t kMagic = 0x56737450;
    static constexpr VstIntPtr kFlagHasEditor = 1, kFlagCanReplacing = 16, kFlagProgramChunks = 32,
                               kFlagIsSynth = 256, kFlagCanDoubleReplacing = 4096;

protected:
    AudioMasterFn audioMaster = nullptr;
    float sampleRate = 44100.0f;
    std::int32_t blockSize = 1024;
    AEffect effect {};
    ERect editorRect {};
    void* systemWindow = nullptr;
    const char* effectName = nullptr;
    const char* vendorName = nullptr;
    char hostProductString[64] = {};
};
} // namespace DIZeruv
