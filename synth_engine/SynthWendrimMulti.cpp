#include "synth_engine/SynthWendrimMulti.h"

#include "dsp/framework/IDSPRoot.h"
#include "dsp/framework/FloatQuads.h"
#include "dsp/framework/SongInfo.h"
#include "dsp/framework/VDSPEngineFlags.h"
#include "dsp/framework/VDSPGraph.h"
#include "dsp/framework/VDSPPort.h"
#include "dsp/voices/ITransmod.h"
#include "dsp/voices/VMidiInRoot.h"
#include "foundation/VApp.h"
#include "foundation/VFile.h"
#include "foundation/VLog.h"
#include "foundation/VThread.h"
#include "foundation/VXMLFile.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <xmmintrin.h>

namespace SynthEngine
{
V_IMPLEMENT_CLASS_RECORD (SynthWendrimMulti, VFoundation::VObject, "SynthWendrimMulti")
SynthWendrimMulti* SynthWendrimMulti::New() { return nullptr; } // never made by class name
void SynthWendrimMulti::InitializeClass() {}
void SynthWendrimMulti::UninitializeClass() {}

namespace
{
bool fileExists (const std::string& path)
{
    struct stat st {};
    return ::stat (path.c_str(), &st) == 0 && S_ISREG (st.st_mode);
}

/** Flush-to-zero, denormals-are-zero and downward rounding for a scope; the
    previous control word and rounding mode come back on every way out. */
struct ScopedEngineFPMode
{
    explicit ScopedEngineFPMode (bool flushDenormals)
        : csr (_mm_getcsr()), rounding (std::fegetround()), flush (flushDenormals)
    {
        if (flush)
            _mm_setcsr (csr | 0x8040u);
        std::fesetround (FE_DOWNWARD);
    }
    ~ScopedEngineFPMode()
    {
        std::fesetround (rounding);
        if (flush)
            _mm_setcsr (csr);
    }
    unsigned int csr;
    int rounding;
    bool flush;
};

int readIntKey (const VFoundation::VStringMap& map, const char* key, int fallback)
{
    VFoundation::VString text;
    if (! map.GetValueForKey (VFoundation::VString (key), text) || text.Length() == 0)
        return fallback;
    return std::atoi (text.CString());
}

std::string readTextKey (const VFoundation::VStringMap& map, const char* key)
{
    VFoundation::VString text;
    return map.GetValueForKey (VFoundation::VString (key), text) ? std::string (text.CString()) : std::string();
}

void setKey (VFoundation::VStringMap& map, const char* key, const std::string& value)
{
    if (! map.Replace (key, value.c_str()))
        map.Add (key, value.c_str());
}

/** A part whose engine root could not be built stays silent and takes no
    rate, level or oversampling settings. */
bool hasEngine (const VDSP::VDSPAdaptor* a) { return a != nullptr && a->GetRoot() != nullptr; }

constexpr float kUIScales[10] = { 0.75f, 0.8f, 0.9f, 1.0f, 1.1f, 1.2f, 1.35f, 1.5f, 2.0f, 2.2f };
} // namespace

//==============================================================================
MidiQueue::MidiQueue() : pool (static_cast<size_t> (kCapacity))
{
    for (int i = 0; i < kCapacity; ++i)
        list.events[i] = reinterpret_cast<VstEvent*> (&pool[static_cast<size_t> (i)]);
}

bool MidiQueue::Append (const VstMidiEvent& e)
{
    if (list.numEvents >= kCapacity)
        return false;
    std::memcpy (&pool[static_cast<size_t> (list.numEvents)], &e, sizeof (VstMidiEvent));
    ++list.numEvents;
    return true;
}

bool IsNoteOff (const VstMidiEvent& e)
{
    const int kind = static_cast<unsigned char> (e.midiData[0]) & 0xF0;
    return e.type == kVstMidiType && (kind == 0x80 || (kind == 0x90 && e.midiData[2] == 0));
}

int MidiEventRing::Size() const
{
    const int n = writeIndex.load (std::memory_order_acquire) - readIndex.load (std::memory_order_acquire);
    return n < 0 ? n + kCapacity : n;
}

bool MidiEventRing::Push (const VstMidiEvent& e)
{
    const int w = writeIndex.load (std::memory_order_relaxed);
    const int used = Size();
    // One entry stays empty so that full and empty differ; other events stop
    // short of the note-off reserve.
    const int limit = IsNoteOff (e) ? kCapacity - 1 : kCapacity - 1 - kNoteOffReserve;
    if (used >= limit)
    {
        if (dropped.fetch_add (1) == 0)
            juce::Logger::writeToLog ("Engine: MIDI ring full, events dropped (note-offs kept)");
        return false;
    }
    std::memcpy (&entries[static_cast<size_t> (w)], &e, sizeof (VstMidiEvent));
    writeIndex.store ((w + 1) % kCapacity, std::memory_order_release);
    return true;
}

bool MidiEventRing::Pop (VstMidiEvent& e)
{
    const int r = readIndex.load (std::memory_order_relaxed);
    if (r == writeIndex.load (std::memory_order_acquire))
        return false;
    std::memcpy (&e, &entries[static_cast<size_t> (r)], sizeof (VstMidiEvent));
    readIndex.store ((r + 1) % kCapacity, std::memory_order_release);
    return true;
}

//==============================================================================
SynthWendrimMulti::SynthWendrimMulti (DIZeruv::DIZeruvFactory& f)
    : DIZeruvBase (f, nullptr), VObject (TheClass()), paramManagers (kPads), padQueues (kPads),
      padOutputs (static_cast<size_t> (kPads * 2 * kStepBlockMax), 0.0f),
      sharedCuts (static_cast<size_t> (kPads * MidiQueue::kCapacity))
{
    hostPointer = factory.GetSynthHost();
    std::fill (std::begin (channelPad), std::end (channelPad), -1);
    std::fill (std::begin (noteHolding), std::end (noteHolding), -1);
    mainThread = VFoundation::VThread::GetCurrentThreadID();
    VFoundation::VObject::SetMainThreadID (mainThread);
    VFoundation::VLog::Trace ("MorvantixOmbrelith Version number: %s\n", DIZeruv::VIModuleGlobals::ms_moduleVersion);
    VFoundation::VApp::SetModuleGlobalString (VFoundation::VApp::kInstallFolder, GetBasePath().c_str());

    VDSP::VDSPEngineFlags flags;
    const bool bytes[7] = { false, true, false, false, true, true, false };
    std::copy (std::begin (bytes), std::end (bytes), std::begin (flags.m_flags));
    flags.m_values[0] = 3;
    flags.m_values[1] = 3;
    const std::string factorySounds = GetResourcePath() + "/FactorySounds";
    // Only the "VaZedu" synth reads its graph from a file next to its
    // resources; every other synth (and "VaZedu" without the file) runs the
    // compiled engine of its name.
    std::string graphFile;
    if (IsGraphFileSynth())
    {
        const std::string candidate = GetResourcePath() + "/" + factory.name + ".dna";
        if (fileExists (candidate))
            graphFile = candidate;
    }
    adaptors.resize (kPads, nullptr);
    for (int p = 0; p < kPads; ++p)
    {
        auto* a = new VDSP::VDSPAdaptor (factory.name, graphFile.empty() ? nullptr : graphFile.c_str(), flags, 4, 1, 1,
                                         32, 32, 96000.0f, 44100.0f, effect.numInputs, 8, true);
        adaptors[static_cast<size_t> (p)] = a;
        a->SetOutputGain (1.0f);
        if (VDSP::IDSPRoot* root = a->GetRoot())
        {
            root->SetModSources();
            if (VDSP::VMidiInRoot* midi = root->GetMidiInRoot())
            {
                midi->SetResourcePath (0, factorySounds.c_str());
                midi->SetBendScale (3.0f / 1024.0f); // the pads' channel-bend scale
            }
        }
    }

    const std::string ui = GetUserOrFactorySettingsFile ("ui.xml");
    if (! ui.empty())
    {
        VFoundation::VXMLFile file;
        if (file.OpenFileForRead (ui.c_str(), "root"))
            file.ReadObject ("ui", uiMap);
    }
    const std::string categories = GetUserOrFactorySettingsFile ("Categories.xml");
    if (! categories.empty())
    {
        VFoundation::VXMLFile file;
        if (file.OpenFileForRead (categories.c_str(), "root"))
            file.ReadObject ("categories", categoryMap);
    }
    UpdateIOConfiguration();
    effect.numParams = kPads * kParamsPerPad;

    VDSP::VDSPAdaptor* first = adaptors[0];
    if (first != nullptr && first->GetRoot() != nullptr && first->GetRoot()->GetTransmod() != nullptr)
        modSlotCount = first->GetRoot()->GetTransmod()->GetModCount();
    const int nParams = first != nullptr ? first->GetParameterCount() : 0;
    for (int p = 0; p < kPads; ++p)
        padFloatStates[p].preset.init (nParams, modSlotCount);
    lastAppliedState.preset.init (nParams, modSlotCount);

    patchLoader = std::make_unique<CPatchLoaderSynth2> (factory.name, &categoryMap);
    patchManager.loader = patchLoader.get();
    patchManager.factoryRoot = factory.path;
    {
        VFoundation::VString* docs = VFoundation::VApplicationFolders::GetUserDocumentsFolder();
        patchManager.userRoot = std::string (docs != nullptr ? docs->CString() : "") + "/" + factory.name;
        if (docs != nullptr)
            docs->Release();
    }
    patchManager.engineName = factory.name;
    patchManager.RescanPatches();
    patchManager.scanned = true;
    effect.numPrograms = static_cast<int> (patchManager.patches.size());

    if (IsGraphFileSynth())
        LinkContentFolderOnDesktop();

    // The watchdog runs on the timer of the constructing (main) thread.
    m_tickDivider = 1;
    m_paused = false;
    DIZeruv::CStaticTimer::RegisterCallback (this);
}

SynthWendrimMulti::~SynthWendrimMulti()
{
    DIZeruv::CStaticTimer::UnregisterCallback (this);
    for (auto*& a : adaptors)
        if (a != nullptr)
        {
            a->Release();
            a = nullptr;
        }
}

bool SynthWendrimMulti::OnMainThread() const { return VFoundation::VThread::GetCurrentThreadID() == mainThread; }

void SynthWendrimMulti::Initialize()
{
    for (int p = 0; p < kPads; ++p)
    {
        CParamManager& m = paramManagers[static_cast<size_t> (p)];
        m.Init (this, this);
    }
    const std::string io = GetUserOrFactorySettingsFile ("io.xml");
    for (int p = 0; p < kPads && ! io.empty(); ++p)
    {
        CParamManager& m = paramManagers[static_cast<size_t> (p)];
        VFoundation::VXMLFile file;
        if (file.OpenFileForRead (io.c_str(), "root"))
            file.ReadObject ("param_map", m);
        for (int s = 0; s < m.ParamCount(); ++s)
            m.Slot (s).savedLock = m.Slot (s).lock;
    }
    for (int p = 0; p < kPads; ++p)
        ApplyDefaultPreset (p);
    if (IsGraphFileSynth())
        SaveStartupKit();
    UpdateUIConfiguration (false);
    for (auto& m : paramManagers)
        m.UpdateAll();
    watchdogCounter = 999;
    stateFlushCountdown = 2;
    WatchdogTimer();
}

void SynthWendrimMulti::Uninitialize()
{
    if (uninitialized)
        return;
    uninitialized = true;
    SavePreferences();
    DIZeruv::CStaticTimer::UnregisterCallback (this);
    for (auto& state : padFloatStates)
    {
        state.insertStates.RemoveAllObjects();
        state.nodeStates.RemoveAllObjects();
    }
    for (auto*& a : adaptors)
        if (a != nullptr)
        {
            a->Release();
            a = nullptr;
        }
}

bool SynthWendrimMulti::close()
{
    Uninitialize();
    Release();
    return true;
}

void SynthWendrimMulti::suspend()
{
    for (auto* a : adaptors)
        if (a != nullptr)
            a->Suspend();
}

void SynthWendrimMulti::resume()
{
    const VstIntPtr level = getCurrentProcessLevel();
    if (OnMainThread() || level != 2)
    {
        // Resumed for the host's present mode: an offline render's first
        // block then finds the level it renders at already applied, instead
        // of staying silent until the watchdog's next tick applies it.
        pendingProcessLevel = level == 6 || level == 4 ? 4 : 2;
        applyPendingLevelAndResume();
    }
    else
        ready = 0;
}

void SynthWendrimMulti::applyPendingLevelAndResume()
{
    for (auto* a : adaptors)
        if (hasEngine (a))
        {
            a->SetProcessLevel (pendingProcessLevel);
            a->Resume();
        }
    ready = 1;
}

void SynthWendrimMulti::setSampleRate (float rate)
{
    for (auto* a : adaptors)
        if (hasEngine (a))
            a->SetSampleRate (rate);
}

void SynthWendrimMulti::CheckAndUpdateProcessLevel (int hostLevel)
{
    const int level = hostLevel == 6 ? 4 : hostLevel;
    if (adaptors[0] == nullptr || ! adaptors[0]->GetProcessLevelChanged (level))
        return;
    pendingProcessLevel = level;
    if (level == 2)
    {
        ready = 0;
        return;
    }
    if (OnMainThread())
    {
        applyPendingLevelAndResume();
        return;
    }
    // Never wait on the audio thread: the blocks stay silent until the main
    // thread's watchdog tick applies the new level.
    ready = 0;
}

bool SynthWendrimMulti::takeEngineTurn (EngineTurn who)
{
    int expected = engineFree;
    return engineTurn.compare_exchange_strong (expected, who);
}

bool SynthWendrimMulti::takeEngineTurnForBlock()
{
    if (takeEngineTurn (engineBlock))
        return true;
    const VstIntPtr level = getCurrentProcessLevel();
    if (level != 4 && level != 6)
        return false;
    // Offline a silent block would end up in the bounce; the tick is done
    // within moments.
    for (int i = 0; i < 5000; ++i)
    {
        VFoundation::VThread::Sleep (1);
        if (takeEngineTurn (engineBlock))
            return true;
    }
    return false;
}

void SynthWendrimMulti::WatchdogTimer()
{
    // A block under way has the engine to itself; the tick comes again.
    if (! takeEngineTurn (engineWatchdog))
        return;
    struct EndOfTurn
    {
        std::atomic<int>& turn;
        ~EndOfTurn() { turn.store (engineFree); }
    } endOfTurn { engineTurn };

    if (watchdogCounter < 16)
        ++watchdogCounter;
    else
    {
        ScopedEngineFPMode mode (false);
        for (auto* a : adaptors)
            if (a != nullptr && a->GetRoot() != nullptr)
                if (VDSP::IDSPGraph* g = a->GetRoot()->GetGraph())
                    g->HandleOfflineRequests();
        watchdogCounter = 0;
        UpdatePreProcess (32);
        UpdatePostProcess (0, nullptr);
    }
    if (stateFlushed.exchange (0) != 0)
        UIUpdateAfterStateFlush();
    if (ready == 0)
        applyPendingLevelAndResume();
}

//==============================================================================
void SynthWendrimMulti::routeEvent (const VstMidiEvent& e)
{
    if (e.type != kVstMidiType)
        return; // system-exclusive and other events are never read as MIDI
    const int s = static_cast<unsigned char> (e.midiData[0]);
    const int c = s & 0x0F, kind = s & 0xF0;
    const int n = static_cast<unsigned char> (e.midiData[1]), v = static_cast<unsigned char> (e.midiData[2]);
    const bool noteOff = kind == 0x80 || (kind == 0x90 && v == 0);
    int target = -1;
    if (noteOff)
    {
        if (n < kFirstKey || n >= kFirstKey + kPads)
            return;
        noteHeld[n] = 0;
        noteHolding[n] = -1;
        notesChanged = true;
        target = n - kFirstKey;
    }
    else if (kind == 0x90)
    {
        if (n < kFirstKey || n >= kFirstKey + kPads)
            return;
        target = n - kFirstKey;
        channelPad[c] = target;
        if (auto* a = adaptors[static_cast<size_t> (target)])
            a->SetVU (2.0f, 2.0f);
        noteHeld[n] = 1;
        noteHolding[n] = 0;
        notesChanged = true;
    }
    else if (kind == 0xB0 && n == 74 && channelPad[c] == -1)
    {
        VstMidiEvent copy = e;
        copy.midiData[1] = static_cast<char> (134);
        for (auto& q : padQueues)
            q.Append (copy);
        return;
    }
    else if (channelPad[c] >= 0 && channelPad[c] < kPads)
        target = channelPad[c];

    if (target >= 0)
        padQueues[static_cast<size_t> (target)].Append (e);
    if (noteOff)
        channelPad[c] = -1;
}

int SynthWendrimMulti::processEvents (VstEvents* events)
{
    if (events == nullptr)
        return 1;
    for (int i = 0; i < events->numEvents; ++i)
        if (const VstEvent* e = events->events[i])
            routeEvent (*reinterpret_cast<const VstMidiEvent*> (e));
    StoreMIDIEvents (events);
    return 1;
}

void SynthWendrimMulti::VstEventAtDeltaTime (VstMidiEvent* event)
{
    if (event != nullptr)
        eventRing.Push (*event);
}

void SynthWendrimMulti::processReplacing (float** inputs, float** outputs, int sampleFrames)
{
    ScopedEngineFPMode mode (true);
    ++processCallCount;
    if (! takeEngineTurnForBlock())
    {
        VDSP::VDSPAdaptor::ProcessBlank (inputs, outputs, 2, sampleFrames, true);
        ProcessCollectedMIDIEvents (sampleFrames, true, true); // discard
        for (auto& q : padQueues)
            q.Clear();
        return;
    }
    struct EndOfTurn
    {
        std::atomic<int>& turn;
        ~EndOfTurn() { turn.store (engineFree); }
    } endOfTurn { engineTurn };
    UpdatePreProcess (sampleFrames);

    drainQueue.Clear();
    VstMidiEvent e {};
    while (drainQueue.Count() < MidiQueue::kCapacity && eventRing.Pop (e))
        drainQueue.Append (e);
    if (drainQueue.Count() > 0)
    {
        for (int i = 0; i < drainQueue.Count(); ++i)
            routeEvent (drainQueue.At (i));
        StoreMIDIEvents (drainQueue.Events());
    }

    bool rendered = false;
    if (ready != 0)
    {
        CheckAndUpdateProcessLevel (static_cast<int> (getCurrentProcessLevel()));
        if (ready != 0)
        {
            ProcessCollectedMIDIEvents (sampleFrames, false, true);
            UpdateInternalClock();
            if (outputs != nullptr)
                for (int c = 0; c < 2; ++c)
                    if (outputs[c] != nullptr)
                        std::fill (outputs[c], outputs[c] + std::max (sampleFrames, 0), 0.0f);
            for (int k = 0; k < kPads; ++k)
                if (VDSP::VDSPAdaptor* a = adaptors[static_cast<size_t> (k)])
                    a->StoreEvents (padQueues[static_cast<size_t> (k)].Events());
            const int cuts = sharedGrid.load() ? collectSharedCuts (sampleFrames) : 0;
            if (padsInStep.load() && outputs != nullptr && sampleFrames <= kStepBlockMax)
                processPadsInStep (outputs, sampleFrames, cuts);
            else
                for (int k = 0; k < kPads; ++k)
                    if (VDSP::VDSPAdaptor* a = adaptors[static_cast<size_t> (k)])
                        a->Process (inputs, outputs, sampleFrames, k == 0, &paramManagers[static_cast<size_t> (k)], true,
                                    sharedCuts.data(), cuts);
            rendered = true;
        }
    }
    if (! rendered)
    {
        VDSP::VDSPAdaptor::ProcessBlank (inputs, outputs, 2, sampleFrames, true);
        ProcessCollectedMIDIEvents (sampleFrames, true, true); // discard
    }
    for (auto& q : padQueues)
        q.Clear();
    UpdatePostProcess (sampleFrames, outputs);
}

namespace
{
    /** out[i] += in[i], four at a time (each sum rounded as alone). */
    void addInto (float* out, const float* in, int n)
    {
        int i = 0;
        for (; i + 4 <= n; i += 4)
            VDSP::store4 (out + i, VDSP::load4 (out + i) + VDSP::load4 (in + i));
        for (; i < n; ++i)
            out[i] += in[i];
    }
} // namespace

void SynthWendrimMulti::processPadsInStep (float** outputs, int sampleFrames, int cuts)
{
    // Each pad writes its own output (as if it were the first to write), and
    // the outputs are summed in pad order afterwards: the same additions in
    // the same order as when each pad adds its whole block in turn.
    using Adaptor = VDSP::VDSPAdaptor;
    Adaptor::BlockRun runs[kPads];
    bool live[kPads] = {};
    bool wrote[kPads] = {};
    bool ready[kPads] = {};
    bool stopped[kPads] = {};
    float* padRows[kPads][2];
    for (int k = 0; k < kPads; ++k)
    {
        float* own = padOutputs.data() + static_cast<size_t> (k) * 2 * kStepBlockMax;
        padRows[k][0] = own;
        padRows[k][1] = own + kStepBlockMax;
        if (Adaptor* a = adaptors[static_cast<size_t> (k)])
            live[k] = a->BeginBlock (runs[k], padRows[k], sampleFrames, true, &paramManagers[static_cast<size_t> (k)],
                                     true, sharedCuts.data(), cuts);
        // A pad that sleeps through the block adds nothing.
        wrote[k] = live[k];
    }

    // Pads run in step eight at a time (the widest vectors a batch runs):
    // all sixteen in step would keep every pad's graph cycling
    // through the caches each sub-block.
    int group[kPads];
    int members = 0;
    for (int k = 0; k <= kPads; ++k)
    {
        if (k < kPads && live[k])
            group[members++] = k;
        if (members == 0 || (members < kStepGroup && k < kPads))
            continue;
        for (;;)
        {
            // Every pad that has no sub-block in hand fetches its next one;
            // the round runs the ones that start first.
            int first = sampleFrames;
            bool any = false;
            for (int m = 0; m < members; ++m)
            {
                const int p = group[m];
                if (live[p] && ! ready[p])
                {
                    ready[p] = adaptors[static_cast<size_t> (p)]->NextSubBlock (runs[p]);
                    live[p] = ready[p];
                }
                if (ready[p])
                {
                    first = std::min (first, runs[p].start);
                    any = true;
                }
            }
            if (! any)
                break;
            for (int m = 0; m < members; ++m)
                if (ready[group[m]] && runs[group[m]].start == first)
                    stopped[group[m]] = adaptors[static_cast<size_t> (group[m])]->GetRoot()->ProcessNodesInto (&laneBatch);
            // A graph may stop several times in a sub-block (at each piece it
            // shares); the batch runs whatever the stopped graphs handed it.
            bool again = false;
            for (int m = 0; m < members; ++m)
                again = again || stopped[group[m]];
            while (again)
            {
                laneBatch.Run();
                again = false;
                for (int m = 0; m < members; ++m)
                    if (stopped[group[m]])
                    {
                        stopped[group[m]] = adaptors[static_cast<size_t> (group[m])]->GetRoot()->ContinueNodes (&laneBatch);
                        again = again || stopped[group[m]];
                    }
            }
            for (int m = 0; m < members; ++m)
            {
                const int p = group[m];
                if (! ready[p] || runs[p].start != first)
                    continue;
                adaptors[static_cast<size_t> (p)]->FinishSubBlock (runs[p]);
                ready[p] = false;
            }
        }
        members = 0;
    }

    for (int k = 0; k < kPads; ++k)
        if (wrote[k])
            for (int c = 0; c < 2; ++c)
                if (outputs[c] != nullptr)
                    addInto (outputs[c], padRows[k][c], sampleFrames);
}

int SynthWendrimMulti::collectSharedCuts (int sampleFrames)
{
    // Where the pads will cut: at their events' samples as stored (a note-off
    // two samples early), a late event on the block's last sample.
    int count = 0;
    for (auto& queue : padQueues)
    {
        VstEvents* list = queue.Events();
        for (int i = 0; i < list->numEvents && count < static_cast<int> (sharedCuts.size()); ++i)
        {
            const VstEvent* e = list->events[i];
            if (e == nullptr || e->type != kVstMidiType)
                continue;
            const int at = std::min (e->deltaFrames, sampleFrames - 1);
            if (at > 0)
                sharedCuts[static_cast<size_t> (count++)] = at;
        }
    }
    std::sort (sharedCuts.begin(), sharedCuts.begin() + count);
    return static_cast<int> (std::unique (sharedCuts.begin(), sharedCuts.begin() + count) - sharedCuts.begin());
}

bool SynthWendrimMulti::ProcessMidiEvent (const VstMidiEvent* event)
{
    if (event == nullptr)
        return true;
    const int s = static_cast<unsigned char> (event->midiData[0]);
    const int c = s & 0x0F, kind = s & 0xF0;
    VstMidiEvent copy = *event;
    switch (kind)
    {
        case 0xA0:
            copy.midiData[0] = static_cast<char> (0xB0 | c);
            copy.midiData[1] = static_cast<char> (133);
            return ProcessMidiEvent (&copy);
        case 0xB0:
        {
            const int cc = static_cast<unsigned char> (event->midiData[1]);
            const float x = cc == 131
                                ? (static_cast<float> (static_cast<unsigned char> (event->midiData[2]) * 128
                                                       + static_cast<unsigned char> (event->midiData[3]))
                                       / 8191.0f
                                   - 1.0f)
                                : std::max (0.0f, (static_cast<float> (static_cast<unsigned char> (event->midiData[2])) - 1.0f) / 126.0f);
            paramManagers[static_cast<size_t> (c)].ProcessMidiCC (cc, c, x);
            return true;
        }
        case 0xD0:
            copy.midiData[0] = static_cast<char> (0xB0 | c);
            copy.midiData[2] = event->midiData[1];
            copy.midiData[1] = static_cast<char> (132);
            return ProcessMidiEvent (&copy);
        case 0xE0:
        {
            const int bend = (static_cast<unsigned char> (event->midiData[2]) & 0x7F) * 128
                             + (static_cast<unsigned char> (event->midiData[1]) & 0x7F);
            copy.midiData[0] = static_cast<char> (0xB0 | c);
            copy.midiData[1] = static_cast<char> (131);
            copy.midiData[2] = static_cast<char> ((bend >> 7) & 0x7F);
            copy.midiData[3] = static_cast<char> (bend & 0x7F);
            return ProcessMidiEvent (&copy);
        }
        default: return true;
    }
}

void SynthWendrimMulti::UpdatePreProcess (int)
{
    watchdogCounter = 0;
    for (auto& m : paramManagers)
        m.UpdateParamsDSP();
    if (stateFlushCountdown == 2)
    {
        CopyFloatsToDSP();
        stateFlushed = 1;
    }
    if (allNotesOffRequest.exchange (0) != 0)
        for (auto* a : adaptors)
            if (a != nullptr && a->GetRoot() != nullptr)
                if (VDSP::VMidiInRoot* midi = a->GetRoot()->GetMidiInRoot())
                {
                    midi->AllNotesOff();
                    midi->AllSoundOff();
                }
}

void SynthWendrimMulti::UpdatePostProcess (int, float**)
{
    int v = stateFlushCountdown.load();
    while (v > 0 && ! stateFlushCountdown.compare_exchange_weak (v, v - 1)) {}
}

void SynthWendrimMulti::UpdateInternalClock()
{
    const VstTimeInfo* info = getTimeInfo (0x2E03);
    if (info == nullptr)
        return;
    const bool playing = (info->flags & 2) != 0;
    for (auto* a : adaptors)
    {
        if (a == nullptr || a->GetSongInfo() == nullptr)
            continue;
        VDSP::SongInfo& song = *a->GetSongInfo();
        if ((info->flags & 0x2000) != 0)
            song.SetTimeSig (info->timeSigNumerator, info->timeSigDenominator);
        a->SetSongGate (playing ? 1.0f : 0.0f);
        song.m_songGate = playing ? 1.0f : 0.0f;
        // Each part counts its song position by samples. The host's position
        // moves it only where the two part by more than a few samples (a
        // jump, a loop, playing starting): set at every host block, the
        // rounding between the two would move the clock ticks and phases by
        // a sample (or a whole tick) depending on where the host's blocks
        // begin.
        if (playing && song.m_sampleRate > 0.0f)
        {
            const double tolerance = kSongPhaseToleranceSamples * static_cast<double> (song.m_quarterNotesPerSecond)
                                     / static_cast<double> (song.m_sampleRate);
            if (! (std::abs (info->ppqPos - song.m_songPhase) <= tolerance))
                song.SetSongPhase (info->ppqPos);
        }
        else if (playing)
            song.SetSongPhase (info->ppqPos);
        if ((info->flags & 0x400) != 0)
        {
            const float t = std::min (1000.0f, std::max (1.0f, static_cast<float> (info->tempo)));
            song.m_tempo = t;
            song.m_inverseTempo = 1.0f / t;
            song.m_quarterNotesPerSecond = t / 60.0f;
            song.m_secondsPerQuarterNote = 60.0f / t;
        }
    }
}

//==============================================================================
int SynthWendrimMulti::canDo (const char* text)
{
    static const char* const yes[] = { "receiveVstEvents", "receiveVstTimeInfo", "plugAsChannelInsert", "plugAsSend",
                                       "2in2out", "receiveVstMidiEvent", "conformsToWindowRules", "MPE" };
    for (const char* y : yes)
        if (std::strcmp (text, y) == 0)
            return 1;
    if (std::strcmp (text, "hasCockosViewAsConfig") == 0)
        return static_cast<int> (0xBEEF0000u);
    return -1;
}

VstIntPtr SynthWendrimMulti::vendorSpecific (int index, VstIntPtr value, void* ptr, float opt)
{
    if (index == DIZeruv::FourCC ('K', 'R', 'V', 'Z'))
    {
        if (value == DIZeruv::FourCC ('X', 'O', 'S', 'C'))
            return 1;
        if (value == DIZeruv::FourCC ('B', 'R', 'M', 'S'))
            return reinterpret_cast<VstIntPtr> (static_cast<BrimselAPI::BrimselSynth*> (this));
        return 0;
    }
    if (index == DIZeruv::FourCC ('F', 't', 'o', 'T'))
    {
        if (ptr == nullptr)
            return 0;
        char* text = static_cast<char*> (ptr);
        text[0] = 0;
        if (value < 0)
            return 0;
        const int param = static_cast<int> (value / kPads), pad = static_cast<int> (value % kPads);
        VDSP::VDSPAdaptor* a = adaptors[static_cast<size_t> (pad)];
        if (a == nullptr || param >= a->GetParameterCount())
            return 0;
        if (VDSP::SPortControlIn* port = a->GetControlInPort (param))
        {
            char buf[33] = {};
            port->ConvertToText (port->GetValueFromValue01 (opt), buf, 32);
            std::snprintf (text, 33, "%s", buf);
        }
        else
            std::snprintf (text, 64, "%f", static_cast<double> (opt));
        return 1;
    }
    return 0;
}

bool SynthWendrimMulti::getOutputProperties (int index, VstPinProperties* properties)
{
    if (properties == nullptr)
        return false;
    std::snprintf (properties->label, sizeof (properties->label), "Out%1d", index + 1);
    properties->flags = kVstPinIsActive | kVstPinIsStereo;
    return true;
}

void SynthWendrimMulti::setParameter (int index, float value)
{
    if (index >= 0 && index < kPads * kParamsPerPad)
        paramManagers[static_cast<size_t> (index % kPads)].SetParameterHost (index / kPads, value);
}

float SynthWendrimMulti::getParameter (int index)
{
    if (index < 0 || index >= kPads * kParamsPerPad)
        return 0.0f;
    return paramManagers[static_cast<size_t> (index % kPads)].GetParameterHost (index / kPads);
}

void SynthWendrimMulti::getParameterName (int index, char* text)
{
    if (text == nullptr)
        return;
    text[0] = 0;
    if (index < 0 || index >= kPads * kParamsPerPad)
        return;
    std::snprintf (text, 3, "%X_", index % kPads);
    paramManagers[static_cast<size_t> (index % kPads)].GetParameterName (index / kPads, text + 2, 6);
}

void SynthWendrimMulti::getParameterDisplay (int index, char* text)
{
    if (text == nullptr)
        return;
    text[0] = 0;
    if (index < 0 || index >= kPads * kParamsPerPad)
        return;
    paramManagers[static_cast<size_t> (index % kPads)].GetParameterDisplay (index / kPads, text, 9);
}

bool SynthWendrimMulti::getParameterProperties (int index, DIZeruv::VstParameterPropertiesRecord* p)
{
    if (p == nullptr)
        return false;
    std::memset (p, 0, sizeof (*p));
    if (index < 0 || index >= kPads * kParamsPerPad)
        return false;
    std::snprintf (p->label, 3, "%X_", index % kPads);
    std::snprintf (p->shortLabel, 3, "%X_", index % kPads);
    CParamManager& m = paramManagers[static_cast<size_t> (index % kPads)];
    m.GetParameterName (index / kPads, p->label + 2, 60);
    m.GetParameterName (index / kPads, p->shortLabel + 2, 6);
    return true;
}

bool SynthWendrimMulti::callAudioMaster (int opcode, int index, VstIntPtr value, void* ptr, float opt)
{
    if (opcode == 0)
        return false; // automation is never reported back
    return DIZeruvBase::callAudioMaster (opcode, index, value, ptr, opt);
}

void SynthWendrimMulti::getProgramName (char* name, bool)
{
    if (name == nullptr)
        return;
    std::strncpy (name, programName, 23);
    name[23] = 0;
}

void SynthWendrimMulti::setProgramName (char* name)
{
    VFoundation::VLog::TraceDebug ("Ombrelith: setProgramName requested with: %s. Ignoring request.", name != nullptr ? name : "");
}

void SynthWendrimMulti::SetProgramNameForTesting (const char* name) { setProgramNameText (name != nullptr ? name : ""); }

bool SynthWendrimMulti::updateDisplay()
{
    if (suppressDisplayUpdate)
        return false;
    return callAudioMaster (42, 0, 0, nullptr, 0.0f);
}

void SynthWendrimMulti::DSPSendPerf (int which, int channel, float value)
{
    if (channel >= 0 && channel < kPads && adaptors[static_cast<size_t> (channel)] != nullptr)
        if (which >= 0 && which < adaptors[static_cast<size_t> (channel)]->GetParameterCount())
            adaptors[static_cast<size_t> (channel)]->SetParameterValue01Smooth (which, value);
}

void SynthWendrimMulti::FlagCreateUndoPoint()
{
    if (undoPointPending == 0)
    {
        undoPointPending = 1;
        undoValid = 0;
    }
}

//==============================================================================
std::string SynthWendrimMulti::GetBasePath()
{
    if (basePath.empty())
        basePath = factory.path;
    return basePath;
}

namespace
{
/** The maker's name as the application object knows it, else the engine's own. */
std::string manufacturerName()
{
    try
    {
        return VFoundation::VApp::GetManufacturerName();
    }
    catch (...)
    {
        return "Morvantix";
    }
}
} // namespace

bool SynthWendrimMulti::IsGraphFileSynth() const { return std::strcmp (factory.name, "VaZedu") == 0; }

void SynthWendrimMulti::LinkContentFolderOnDesktop()
{
    VFoundation::VString* docs = VFoundation::VApplicationFolders::GetUserDocumentsFolder();
    const juce::String target = juce::String (docs != nullptr ? docs->CString() : "") + "/" + juce::String (manufacturerName()) + "/" + juce::String (factory.name);
    if (docs != nullptr)
        docs->Release();
    const auto link = juce::File::getSpecialLocation (juce::File::userDesktopDirectory)
                          .getChildFile (juce::String (factory.name) + "_Content");
    if (link.exists() || link.isSymbolicLink())
        return;
    if (! juce::File (target).createSymbolicLink (link, false))
        juce::Logger::writeToLog ("Engine: the content folder could not be linked on the desktop: " + link.getFullPathName());
}

void SynthWendrimMulti::SaveStartupKit()
{
    auto stamp = juce::Time::getCurrentTime().toString (true, true, true, true);
    stamp = stamp.replaceCharacter (' ', '_').replaceCharacter (':', '_');
    const juce::File folder (juce::String (patchManager.userRoot));
    if (! folder.createDirectory())
    {
        juce::Logger::writeToLog ("Engine: the presets folder could not be made: " + folder.getFullPathName());
        return;
    }
    const auto file = folder.getChildFile ("New_" + stamp + "." + juce::String (factory.name));
    SaveMultiPreset (file.getFullPathName().toRawUTF8());
}

void SynthWendrimMulti::ResetParameter (int index)
{
    if (index < 0)
        return;
    VDSP::VDSPAdaptor* a = adaptors[static_cast<size_t> (index % kPads)];
    const int parameter = index / kPads;
    // The last applied state holds one pad's values: the parameter's own entry.
    if (a != nullptr && parameter < a->GetParameterCount() && parameter < lastAppliedState.preset.ParamCount())
        a->SetParameterValue01 (parameter, lastAppliedState.preset.values[static_cast<size_t> (parameter)]);
}

std::string SynthWendrimMulti::GetUserFilesPath()
{
    VFoundation::VString* docs = VFoundation::VApplicationFolders::GetUserDocumentsFolder();
    const std::string manufacturer = manufacturerName();
    std::string module = factory.name;
    try
    {
        module = VFoundation::VApp::GetModuleName();
    }
    catch (...)
    {
        // Not set yet: the engine's own.
    }
    std::string result = std::string (docs != nullptr ? docs->CString() : "") + "/" + manufacturer + "/" + module;
    if (docs != nullptr)
        docs->Release();
    return result;
}

std::string SynthWendrimMulti::GetUserSettingsPath() { return GetUserFilesPath() + "/Settings"; }

std::string SynthWendrimMulti::GetUserOrFactorySettingsFile (const char* name)
{
    const std::string user = GetUserSettingsPath() + "/" + name;
    if (fileExists (user))
        return user;
    const std::string fact = GetFactorySettingsPath() + "/" + name;
    return fileExists (fact) ? fact : std::string();
}

std::string SynthWendrimMulti::GetDefaultPatchForFXClass (const char* fxClass)
{
    return GetBasePath() + "/FXDefaults/" + (fxClass != nullptr ? fxClass : "") + ".fxdefault";
}

bool SynthWendrimMulti::takeProcessingLock (bool bounded)
{
    DIZeruv::ProcessingLock& lock = processingLock();
    for (;;)
    {
        if (lock.state.load() == 2)
            return false; // the caller already holds it
        lock.request = 2;
        for (int i = 0; i < 50; ++i)
        {
            std::int32_t expected = 0;
            if (lock.state.compare_exchange_strong (expected, 2))
                return true;
            VFoundation::VThread::Sleep (10);
        }
        lock.request = 0;
        if (bounded)
            return false;
        VFoundation::VThread::Sleep (1);
    }
}

void SynthWendrimMulti::releaseProcessingLock()
{
    DIZeruv::ProcessingLock& lock = processingLock();
    std::int32_t expected = 2;
    lock.state.compare_exchange_strong (expected, 0);
    lock.request = 0;
}

void SynthWendrimMulti::ISynth_Reset()
{
    if (hostPointer == nullptr)
        return;
    const bool locked = takeProcessingLock (true);
    if (! hostPointer->IsRunning())
        suspend();
    setSampleRate (hostPointer->GetSampleRate());
    if (! hostPointer->IsRunning())
        resume();
    if (locked)
        releaseProcessingLock();
}

int SynthWendrimMulti::GetPublicModSourceCount()
{
    VDSP::IDSPRoot* root = adaptors[0] != nullptr ? adaptors[0]->GetRoot() : nullptr;
    VDSP::ITransmod* tm = root != nullptr ? root->GetTransmod() : nullptr;
    return tm != nullptr ? tm->GetModSourceCount() : 0;
}

void SynthWendrimMulti::GetPublicModSourceName (int index, char* text, int size)
{
    if (text == nullptr || size <= 0)
        return;
    text[0] = 0;
    VDSP::IDSPRoot* root = adaptors[0] != nullptr ? adaptors[0]->GetRoot() : nullptr;
    if (VDSP::ITransmod* tm = root != nullptr ? root->GetTransmod() : nullptr)
        tm->GetModSourceNameForIndex (index, text, size);
    text[size - 1] = 0;
}

void SynthWendrimMulti::UpdateIOConfiguration()
{
    const bool locked = takeProcessingLock (true);
    effect.numInputs = readIntKey (ioMap, "NumInputs", 2);
    effect.numOutputs = readIntKey (ioMap, "NumOutputs", 2);
    const auto limit = [] (int v) { return v > 7 ? 8 : (v < 2 ? 1 : v); };
    const int realtime = limit (readIntKey (ioMap, "OversampleRealtime", 1));
    const int render = limit (readIntKey (ioMap, "OversampleRender", 1));
    readIntKey (ioMap, "MultiTimbralControl", 0);
    const std::string tuning = readTextKey (ioMap, "Microtuning");
    const std::string tuningPath = tuning.empty() ? std::string() : GetUserFilesPath() + "/Tunings/" + tuning;
    for (auto* a : adaptors)
    {
        if (! hasEngine (a))
            continue;
        a->SetOversampleRealtime (realtime);
        a->SetOversampleRender (render);
        a->SetOversampleCurrent (a->GetOversampleRealtime());
        if (a->GetRoot() != nullptr)
            if (VDSP::VMidiInRoot* midi = a->GetRoot()->GetMidiInRoot())
                midi->SetMicrotuning (tuningPath.c_str()); // an empty or unreadable file gives equal temperament
    }
    ready = 0;
    if (locked)
        releaseProcessingLock();
}

void SynthWendrimMulti::UpdateUIConfiguration (bool)
{
    for (int p = 0; p < kPads; ++p)
    {
        CParamManager& m = paramManagers[static_cast<size_t> (p)];
        VDSP::VDSPAdaptor* a = adaptors[static_cast<size_t> (p)];
        m.AttachDevice (0, a, nullptr);
        for (int k = 0; k < 6; ++k)
        {
            VDSP::VDSPNodeAdaptorMod* slot = a != nullptr ? a->GetInsertSlot (k) : nullptr;
            m.AttachDevice (k + 1, slot != nullptr ? slot->GetNodeUI() : nullptr, nullptr);
        }
        VDSP::VDSPNodeAdaptorMod* arp = a != nullptr ? a->GetArpeggiatorSlot() : nullptr;
        m.AttachDevice (7, arp != nullptr ? arp->GetNodeUI() : nullptr, nullptr);
    }
}

void SynthWendrimMulti::SetOversampling (int realtime, int render)
{
    const bool locked = takeProcessingLock (false);
    for (auto* a : adaptors)
        if (hasEngine (a))
        {
            a->SetOversampleCurrent (realtime);
            a->SetOversampleRealtime (realtime);
            a->SetOversampleRender (render);
        }
    if (locked)
        releaseProcessingLock();
}

void SynthWendrimMulti::SetUIScaling (int index)
{
    const int clamped = std::min (9, std::max (0, index));
    if (clamped != index)
        juce::Logger::writeToLog ("Engine: UI scaling index " + juce::String (index) + " out of range, using " + juce::String (clamped));
    VFoundation::VApp::SetUIScalingFactor (kUIScales[clamped]);
    uiScalingIndex = clamped;
}

void SynthWendrimMulti::SavePreferences()
{
    VDSP::VDSPAdaptor* a = adaptors[1];
    if (a != nullptr)
    {
        setKey (ioMap, "OversampleRealtime", std::to_string (a->GetOversampleRealtime()));
        setKey (ioMap, "OversampleRender", std::to_string (a->GetOversampleRender()));
        VDSP::VMidiInRoot* midi = a->GetRoot() != nullptr ? a->GetRoot()->GetMidiInRoot() : nullptr;
        setKey (ioMap, "Microtuning", midi != nullptr ? midi->GetMicrotuningName().CString() : "");
    }
    const std::string folder = GetUserSettingsPath();
    juce::File (folder).createDirectory();
    VFoundation::VXMLFile file;
    if (file.OpenFileForWrite ((folder + "/io.xml").c_str(), "root", nullptr))
    {
        file.WriteObject ("io", ioMap);
        file.WriteObject ("param_map", paramManagers[1]);
        file.CloseFile();
    }
}

void SynthWendrimMulti::ResetPreferences()
{
    std::remove ((GetUserSettingsPath() + "/io.xml").c_str());
    std::remove ((GetUserSettingsPath() + "/ui.xml").c_str());
    uiMap.RemoveAllItems();
    ioMap.RemoveAllItems();
    for (auto& m : paramManagers)
        m.ClearAllMidiLearn();
    UpdateIOConfiguration();
    UpdateUIConfiguration (false);
}
} // namespace SynthEngine
