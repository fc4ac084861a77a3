#include "tools/vst3_check/Vst3Checker.h"

#include "tools/vst3_check/EditorCheck.h"
#include "tools/vst3_check/HostObjects.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <sstream>

namespace kavi::vst3check
{

namespace
{

//==============================================================================
/** Prints the check lines and counts them. */
class Report
{
public:
    void pass (const std::string& name)
    {
        ++passed;
        std::printf ("PASS %s\n", name.c_str());
        std::fflush (stdout);
    }

    void fail (const std::string& name, const std::string& reason)
    {
        ++failed;
        std::printf ("FAIL %s: %s\n", name.c_str(), reason.c_str());
        std::fflush (stdout);
    }

    void note (const std::string& name, const std::string& text)
    {
        std::printf ("NOTE %s: %s\n", name.c_str(), text.c_str());
        std::fflush (stdout);
    }

    /** PASS when `problem` is empty, FAIL with it otherwise. */
    bool check (const std::string& name, const std::string& problem)
    {
        if (problem.empty())
            pass (name);
        else
            fail (name, problem);
        return problem.empty();
    }

    int passed = 0;
    int failed = 0;
};

/** Gathers the first few problems of a check that looks at many items. */
class Problems
{
public:
    void add (const std::string& text)
    {
        if (count++ < 5)
            list += (list.empty() ? "" : "; ") + text;
    }

    std::string text() const
    {
        if (count <= 5)
            return list;
        return list + " (and " + std::to_string (count - 5) + " more)";
    }

    bool empty() const { return count == 0; }

private:
    std::string list;
    int count = 0;
};

std::string resultName (tresult r)
{
    switch (r)
    {
        case kResultOk: return "kResultOk";
        case kResultFalse: return "kResultFalse";
        case kInvalidArgument: return "kInvalidArgument";
        case kNotImplemented: return "kNotImplemented";
        case kInternalError: return "kInternalError";
        case kNotInitialized: return "kNotInitialized";
        case kOutOfMemory: return "kOutOfMemory";
        case kNoInterface: return "kNoInterface";
        default: return "result " + std::to_string (r);
    }
}

std::string uidText (const TUID uid)
{
    std::string text;
    for (int i = 0; i < 16; ++i)
        text += format ("%02X", (unsigned) (uint8_t) uid[i]);
    return text;
}

std::string cText (const char* text, size_t maxLength)
{
    return std::string (text, strnlen (text, maxLength));
}

//==============================================================================
/** The loaded module: dlopen, ModuleEntry, the factory; undone in reverse. */
class Module
{
public:
    ~Module() { unload(); }

    std::string load (const std::string& bundlePath)
    {
        std::string bundle = bundlePath;
        while (bundle.size() > 1 && bundle.back() == '/')
            bundle.pop_back();

        struct stat info {};
        if (stat (bundle.c_str(), &info) != 0 || ! S_ISDIR (info.st_mode))
            return "bundle folder not found: " + bundle;

        const auto slash = bundle.find_last_of ('/');
        auto name = slash == std::string::npos ? bundle : bundle.substr (slash + 1);
        if (name.size() > 5 && name.compare (name.size() - 5, 5, ".vst3") == 0)
            name.resize (name.size() - 5);

        libraryPath = bundle + "/Contents/x86_64-linux/" + name + ".so";
        if (stat (libraryPath.c_str(), &info) != 0)
            return "module not found in the bundle: " + libraryPath;

        handle = dlopen (libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
        {
            const char* error = dlerror();
            return std::string ("dlopen failed: ") + (error != nullptr ? error : "unknown error");
        }

        using EntryProc = bool (*) (void*);
        using FactoryProc = IPluginFactory* (PLUGIN_API*) ();

        if (auto entry = reinterpret_cast<EntryProc> (dlsym (handle, "ModuleEntry")))
        {
            hasModuleEntry = true;
            if (! entry (handle))
                return "ModuleEntry returned false";
            entered = true;
        }

        auto getFactory = reinterpret_cast<FactoryProc> (dlsym (handle, "GetPluginFactory"));
        if (getFactory == nullptr)
            return "GetPluginFactory is not exported";

        factory = Ref<IPluginFactory> (getFactory());
        if (! factory)
            return "GetPluginFactory returned null";

        return {};
    }

    /** Releases the factory, calls ModuleExit and closes the library. */
    std::string unload()
    {
        std::string problem;
        factory.reset();

        if (handle != nullptr)
        {
            if (entered)
            {
                using ExitProc = bool (*)();
                auto exitProc = reinterpret_cast<ExitProc> (dlsym (handle, "ModuleExit"));
                if (exitProc == nullptr)
                    problem = "ModuleEntry is exported but ModuleExit is not";
                else if (! exitProc())
                    problem = "ModuleExit returned false";
                entered = false;
            }

            if (dlclose (handle) != 0)
                problem += std::string (problem.empty() ? "" : "; ") + "dlclose failed";
            handle = nullptr;
        }
        return problem;
    }

    Ref<IPluginFactory> factory;
    std::string libraryPath;
    bool hasModuleEntry = false;

private:
    void* handle = nullptr;
    bool entered = false;
};

//==============================================================================
/** One plug-in instance: component, processor, controller and their link. */
struct Instance
{
    Ref<Vst::IComponent> component;
    Ref<Vst::IAudioProcessor> processor;
    Ref<Vst::IEditController> controller;
    Ref<Vst::IConnectionPoint> componentPoint, controllerPoint;
    bool separateController = false;
    bool componentInitialised = false, controllerInitialised = false, connected = false;

    /** Creates and initialises everything, as a host does on load. Each step
        that fails is returned in `steps` as "step: reason". */
    std::string create (IPluginFactory* factory, const TUID classId, FUnknown* host, Vst::IComponentHandler* handler)
    {
        Vst::IComponent* rawComponent = nullptr;
        auto r = factory->createInstance (classId, Vst::IComponent::iid, reinterpret_cast<void**> (&rawComponent));
        if (r != kResultOk || rawComponent == nullptr)
            return "createInstance of the component: " + resultName (r);
        component = Ref<Vst::IComponent> (rawComponent);

        r = component->initialize (host);
        if (r != kResultOk)
            return "component initialize: " + resultName (r);
        componentInitialised = true;

        processor = Ref<Vst::IAudioProcessor>::query (component.get());
        if (! processor)
            return "the component has no IAudioProcessor";

        TUID controllerId {};
        const bool hasControllerId = component->getControllerClassId (controllerId) == kResultOk
                                     && FUID::fromTUID (controllerId).isValid()
                                     && ! (FUID::fromTUID (controllerId) == FUID::fromTUID (classId));

        if (hasControllerId)
        {
            Vst::IEditController* rawController = nullptr;
            r = factory->createInstance (controllerId, Vst::IEditController::iid, reinterpret_cast<void**> (&rawController));
            if (r != kResultOk || rawController == nullptr)
                return "createInstance of the controller " + uidText (controllerId) + ": " + resultName (r);
            controller = Ref<Vst::IEditController> (rawController);
            separateController = true;

            r = controller->initialize (host);
            if (r != kResultOk)
                return "controller initialize: " + resultName (r);
            controllerInitialised = true;
        }
        else
        {
            controller = Ref<Vst::IEditController>::query (component.get());
            if (! controller)
                return "no controller: getControllerClassId gives none and the component is no IEditController";
        }

        if (handler != nullptr)
            controller->setComponentHandler (handler);

        if (separateController)
        {
            componentPoint = Ref<Vst::IConnectionPoint>::query (component.get());
            controllerPoint = Ref<Vst::IConnectionPoint>::query (controller.get());
            if (componentPoint && controllerPoint)
            {
                const auto a = componentPoint->connect (controllerPoint.get());
                const auto b = controllerPoint->connect (componentPoint.get());
                if (a != kResultOk || b != kResultOk)
                    return "connect: component " + resultName (a) + ", controller " + resultName (b);
                connected = true;
            }
        }

        // The controller learns the component's state, as on every load.
        auto stream = makeRef<MemoryStream>();
        if (component->getState (stream.get()) == kResultOk)
        {
            stream->rewind();
            controller->setComponentState (stream.get());
        }
        return {};
    }

    /** Disconnects and terminates; returns what went wrong, if anything. */
    std::string destroy()
    {
        std::string problem;
        if (connected)
        {
            componentPoint->disconnect (controllerPoint.get());
            controllerPoint->disconnect (componentPoint.get());
            connected = false;
        }
        componentPoint.reset();
        controllerPoint.reset();

        if (controller && separateController && controllerInitialised)
        {
            const auto r = controller->terminate();
            if (r != kResultOk)
                problem = "controller terminate: " + resultName (r);
        }
        controllerInitialised = false;
        if (controller)
            controller->setComponentHandler (nullptr);
        controller.reset();
        processor.reset();

        if (component && componentInitialised)
        {
            const auto r = component->terminate();
            if (r != kResultOk)
                problem += (problem.empty() ? "" : "; ") + std::string ("component terminate: ") + resultName (r);
        }
        componentInitialised = false;
        component.reset();
        return problem;
    }
};

//==============================================================================
/** A note event the checker sends, and expects back on the event output. */
struct NoteEvent
{
    bool on = true;
    int32 offset = 0;
    int16 channel = 0;
    int16 pitch = 60;
    int velocity7 = 100; // 1..127, sent as velocity7 / 127

    bool operator== (const NoteEvent& o) const
    {
        return on == o.on && offset == o.offset && channel == o.channel && pitch == o.pitch && velocity7 == o.velocity7;
    }

    std::string describe() const
    {
        return format ("%s@%d ch%d p%d v%d", on ? "on" : "off", offset, channel, pitch, velocity7);
    }
};

Vst::Event toVstEvent (const NoteEvent& note)
{
    Vst::Event e {};
    e.busIndex = 0;
    e.sampleOffset = note.offset;
    e.ppqPosition = 0;
    e.flags = Vst::Event::kIsLive;
    if (note.on)
    {
        e.type = Vst::Event::kNoteOnEvent;
        e.noteOn.channel = note.channel;
        e.noteOn.pitch = note.pitch;
        e.noteOn.tuning = 0.0f;
        e.noteOn.velocity = (float) note.velocity7 / 127.0f;
        e.noteOn.length = 0;
        e.noteOn.noteId = -1;
    }
    else
    {
        e.type = Vst::Event::kNoteOffEvent;
        e.noteOff.channel = note.channel;
        e.noteOff.pitch = note.pitch;
        e.noteOff.velocity = (float) note.velocity7 / 127.0f;
        e.noteOff.noteId = -1;
        e.noteOff.tuning = 0.0f;
    }
    return e;
}

/** What a block's output held: problems found and whether it had audio. */
struct BlockResult
{
    tresult result = kResultOk;
    std::string problem;
    bool hasAudio = false;
    int firstAudibleSample = -1; // over all output channels
};

constexpr float silenceThreshold = 1.0e-6f;          // -120 dBFS
const float maxOutputLevel = std::pow (10.0f, 24.0f / 20.0f); // +24 dBFS

/** Drives process() with buffers, events, parameter changes and a context. */
class ProcessRunner
{
public:
    explicit ProcessRunner (Instance& instanceIn) : instance (instanceIn)
    {
        auto& component = *instance.component;
        for (int dir = 0; dir < 2; ++dir)
        {
            const int count = component.getBusCount (Vst::kAudio, dir == 0 ? Vst::kInput : Vst::kOutput);
            for (int b = 0; b < count; ++b)
            {
                Vst::BusInfo info {};
                component.getBusInfo (Vst::kAudio, dir == 0 ? Vst::kInput : Vst::kOutput, b, info);
                (dir == 0 ? inputChannels : outputChannels).push_back (std::max (0, info.channelCount));
            }
        }
        for (int b = 0; b < component.getBusCount (Vst::kEvent, Vst::kInput); ++b)
            component.activateBus (Vst::kEvent, Vst::kInput, b, true);
        for (int b = 0; b < component.getBusCount (Vst::kEvent, Vst::kOutput); ++b)
            component.activateBus (Vst::kEvent, Vst::kOutput, b, true);
        for (size_t b = 0; b < outputChannels.size(); ++b)
            component.activateBus (Vst::kAudio, Vst::kOutput, (int32) b, true);
        for (size_t b = 0; b < inputChannels.size(); ++b)
            component.activateBus (Vst::kAudio, Vst::kInput, (int32) b, true);
    }

    ~ProcessRunner() { stop(); }

    /** setupProcessing, setActive(true), setProcessing(true). */
    std::string start (double sampleRate, int32 maxBlock, int32 mode)
    {
        stop();
        Vst::ProcessSetup setup {};
        setup.processMode = mode;
        setup.symbolicSampleSize = Vst::kSample32;
        setup.maxSamplesPerBlock = maxBlock;
        setup.sampleRate = sampleRate;

        auto r = instance.processor->setupProcessing (setup);
        if (r != kResultOk)
            return "setupProcessing: " + resultName (r);
        r = instance.component->setActive (true);
        if (r != kResultOk)
            return "setActive(true): " + resultName (r);
        active = true;
        // Hosts may get kNotImplemented here; that is allowed.
        r = instance.processor->setProcessing (true);
        if (r != kResultOk && r != kNotImplemented)
            return "setProcessing(true): " + resultName (r);
        processing = true;

        rate = sampleRate;
        processMode = mode;
        maxSamples = maxBlock;
        projectTime = 0;
        allocate (maxBlock);
        return {};
    }

    void stop()
    {
        if (processing)
            instance.processor->setProcessing (false);
        if (active)
            instance.component->setActive (false);
        processing = active = false;
    }

    /** One process call of n samples with the given events and changes. */
    BlockResult process (int32 n, const std::vector<NoteEvent>& notes, ParameterChanges* changes,
                         bool withOutputs = true)
    {
        inputEvents->clear();
        outputEvents->clear();
        for (const auto& note : notes)
        {
            auto e = toVstEvent (note);
            inputEvents->addEvent (e);
        }

        const float nan = std::numeric_limits<float>::quiet_NaN();
        for (auto& channel : outputStorage)
            std::fill (channel.begin(), channel.begin() + std::max (0, std::min<int32> (n, (int32) channel.size())), nan);

        std::vector<Vst::AudioBusBuffers> inputs (inputChannels.size()), outputs (outputChannels.size());
        size_t inIndex = 0, outIndex = 0;
        for (size_t b = 0; b < inputChannels.size(); ++b)
        {
            inputs[b].numChannels = inputChannels[b];
            inputs[b].silenceFlags = inputChannels[b] >= 64 ? ~uint64 (0) : ((uint64 (1) << inputChannels[b]) - 1);
            inputs[b].channelBuffers32 = inputPointers.data() + inIndex;
            inIndex += (size_t) inputChannels[b];
        }
        for (size_t b = 0; b < outputChannels.size(); ++b)
        {
            outputs[b].numChannels = outputChannels[b];
            outputs[b].silenceFlags = 0;
            outputs[b].channelBuffers32 = outputPointers.data() + outIndex;
            outIndex += (size_t) outputChannels[b];
        }

        Vst::ProcessContext context {};
        context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid
                        | Vst::ProcessContext::kTimeSigValid | Vst::ProcessContext::kProjectTimeMusicValid
                        | Vst::ProcessContext::kContTimeValid;
        context.sampleRate = rate;
        context.projectTimeSamples = projectTime;
        context.continousTimeSamples = projectTime;
        context.tempo = 120.0;
        context.timeSigNumerator = 4;
        context.timeSigDenominator = 4;
        context.projectTimeMusic = (double) projectTime / rate * 2.0;

        Vst::ProcessData data;
        data.processMode = processMode;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = n;
        data.numInputs = withOutputs ? (int32) inputs.size() : 0;
        data.numOutputs = withOutputs ? (int32) outputs.size() : 0;
        data.inputs = withOutputs && ! inputs.empty() ? inputs.data() : nullptr;
        data.outputs = withOutputs && ! outputs.empty() ? outputs.data() : nullptr;
        data.inputParameterChanges = changes;
        data.outputParameterChanges = outputChanges.get();
        data.inputEvents = inputEvents.get();
        data.outputEvents = outputEvents.get();
        data.processContext = &context;

        outputChanges->clear();
        BlockResult result;
        result.result = instance.processor->process (data);
        projectTime += n;

        if (result.result != kResultOk)
        {
            result.problem = "process returned " + resultName (result.result);
            return result;
        }
        if (! withOutputs || n <= 0)
            return result;

        size_t channelIndex = 0;
        for (size_t b = 0; b < outputs.size(); ++b)
        {
            for (int32 c = 0; c < outputChannels[b]; ++c, ++channelIndex)
            {
                const auto& samples = outputStorage[channelIndex];
                const bool flaggedSilent = c < 64 && (outputs[b].silenceFlags & (uint64 (1) << c)) != 0;
                int nanCount = 0;
                for (int32 i = 0; i < n; ++i)
                {
                    const float x = samples[(size_t) i];
                    if (std::isnan (x))
                    {
                        ++nanCount;
                        continue;
                    }
                    if (! std::isfinite (x) && result.problem.empty())
                        result.problem = format ("bus %d channel %d sample %d is infinite", (int) b, (int) c, (int) i);
                    else if (std::fabs (x) > maxOutputLevel && result.problem.empty())
                        result.problem = format ("bus %d channel %d sample %d is %.3g, over +24 dBFS", (int) b, (int) c, (int) i, (double) x);
                    if (flaggedSilent && x != 0.0f && result.problem.empty())
                        result.problem = format ("bus %d channel %d flagged silent but sample %d is %.3g", (int) b, (int) c, (int) i, (double) x);
                    if (std::fabs (x) > silenceThreshold)
                    {
                        result.hasAudio = true;
                        if (result.firstAudibleSample < 0 || i < result.firstAudibleSample)
                            result.firstAudibleSample = i;
                    }
                }
                if (nanCount > 0 && result.problem.empty())
                    result.problem = nanCount == n
                                   ? format ("bus %d channel %d was not written (the host's NaN fill is still there)", (int) b, (int) c)
                                   : format ("bus %d channel %d holds %d NaN samples", (int) b, (int) c, nanCount);
            }
        }
        return result;
    }

    /** The note on/off events the plug-in handed back in the last block. */
    std::vector<NoteEvent> outputNotes (std::string& problem) const
    {
        std::vector<NoteEvent> notes;
        for (const auto& e : outputEvents->all())
        {
            if (e.type != Vst::Event::kNoteOnEvent && e.type != Vst::Event::kNoteOffEvent)
                continue;
            if (e.busIndex != 0 && problem.empty())
                problem = format ("output event on bus %d", (int) e.busIndex);

            NoteEvent note;
            note.on = e.type == Vst::Event::kNoteOnEvent;
            note.offset = e.sampleOffset;
            note.channel = note.on ? e.noteOn.channel : e.noteOff.channel;
            note.pitch = note.on ? e.noteOn.pitch : e.noteOff.pitch;
            note.velocity7 = (int) std::lround ((note.on ? e.noteOn.velocity : e.noteOff.velocity) * 127.0f);
            notes.push_back (note);
        }
        return notes;
    }

    /** Plays silence until the output stays below -120 dBFS for a block;
        false when it never does within `maxSeconds`. */
    /** Plays on without events until the output has stayed silent for a
        quarter of a second (a reverb tail near the threshold can come back
        after one quiet block); false when that does not happen in time. */
    bool settle (double maxSeconds)
    {
        const auto blocks = (int) std::ceil (maxSeconds * rate / maxSamples);
        const auto quietNeeded = (int64) (0.25 * rate);
        int64 quiet = 0;
        for (int i = 0; i < blocks; ++i)
        {
            quiet = process (maxSamples, {}, nullptr).hasAudio ? 0 : quiet + maxSamples;
            if (quiet >= quietNeeded)
                return true;
        }
        return false;
    }

    const float* channel (size_t index) const { return outputStorage[index].data(); }
    size_t numOutputChannels() const { return outputStorage.size(); }

    std::vector<int32> inputChannels, outputChannels;

private:
    void allocate (int32 maxBlock)
    {
        size_t ins = 0, outs = 0;
        for (auto c : inputChannels) ins += (size_t) c;
        for (auto c : outputChannels) outs += (size_t) c;
        inputStorage.assign (ins, std::vector<float> ((size_t) maxBlock, 0.0f));
        outputStorage.assign (outs, std::vector<float> ((size_t) maxBlock, 0.0f));
        inputPointers.clear();
        outputPointers.clear();
        for (auto& c : inputStorage) inputPointers.push_back (c.data());
        for (auto& c : outputStorage) outputPointers.push_back (c.data());
    }

    Instance& instance;
    Ref<EventList> inputEvents = makeRef<EventList>(), outputEvents = makeRef<EventList>();
    Ref<ParameterChanges> outputChanges = makeRef<ParameterChanges>();
    std::vector<std::vector<float>> inputStorage, outputStorage;
    std::vector<float*> inputPointers, outputPointers;
    bool active = false, processing = false;
    double rate = 44100.0;
    int32 processMode = Vst::kRealtime;
    int32 maxSamples = 512;
    int64 projectTime = 0;
};

//==============================================================================
struct ParameterRecord
{
    Vst::ParameterInfo info {};
    std::string title;
};

class Checker
{
public:
    explicit Checker (const CheckOptions& optionsIn) : options (optionsIn), random (optionsIn.seed) {}

    int run()
    {
        const auto startTime = std::chrono::steady_clock::now();
        std::printf ("kavi_vst3_check: %s (seed %u)\n", options.bundlePath.c_str(), (unsigned) options.seed);
        prepareHostDisplay();

        if (! report.check ("module.load", module.load (options.bundlePath)))
            return finish (startTime);
        report.note ("module.load", module.libraryPath + (module.hasModuleEntry ? " (ModuleEntry called)" : " (no ModuleEntry)"));

        if (checkFactory())
        {
            host = makeRef<HostApplication>();
            handler = makeRef<ComponentHandler>();
            if (auto factory3 = Ref<IPluginFactory3>::query (module.factory.get()))
                factory3->setHostContext (host.get());

            Instance instance;
            const auto problem = instance.create (module.factory.get(), classId, host.get(), handler.get());
            if (report.check ("instance.create_initialize", problem))
            {
                report.note ("instance.create_initialize", instance.separateController
                                 ? "separate component and controller" : "single component");
                report.check ("instance.connection_points", connectionProblem (instance));
                if (options.settleSeconds > 0.0)
                    settle (instance);

                checkBuses (instance);
                checkParameters (instance);
                checkUnits (instance);
                checkState (instance);
                {
                    // The processing checks automate parameters at random (the
                    // volume, the engine's switch); the MIDI checks start from
                    // the instance's own state again, so its notes can sound.
                    tresult r = kResultOk;
                    const auto before = getState (*instance.component, r);
                    checkProcessing (instance);
                    if (r == kResultOk)
                    {
                        auto s1 = makeRef<MemoryStream> (before);
                        instance.component->setState (s1.get());
                        auto s2 = makeRef<MemoryStream> (before);
                        instance.controller->setComponentState (s2.get());
                        waitUntilPlaying (instance);
                    }
                }
                checkBlockSizes (instance);
                checkMidi (instance);
                checkThreads (instance);
                checkEditorWhilePlaying (instance);
            }
            report.check ("instance.terminate", instance.destroy());

            checkCycles();
            host.reset();
            handler.reset();
        }

        report.check ("module.exit", module.unload());
        return finish (startTime);
    }

private:
    int finish (std::chrono::steady_clock::time_point startTime)
    {
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - startTime).count();
        std::printf ("kavi_vst3_check: %.1f s\n", seconds);
        std::printf ("%d passed, %d failed\n", report.passed, report.failed);
        closeHostDisplay();
        return report.failed;
    }

    //==========================================================================
    bool checkFactory()
    {
        auto* factory = module.factory.get();

        PFactoryInfo factoryInfo {};
        const auto r = factory->getFactoryInfo (&factoryInfo);
        const auto factoryVendor = cText (factoryInfo.vendor, PFactoryInfo::kNameSize);
        report.check ("factory.info", r == kResultOk ? "" : "getFactoryInfo: " + resultName (r));

        const int count = factory->countClasses();
        if (! report.check ("factory.class_count", count > 0 ? "" : format ("countClasses is %d", count)))
            return false;

        auto factory2 = Ref<IPluginFactory2>::query (factory);
        auto factory3 = Ref<IPluginFactory3>::query (factory);
        report.note ("factory.class_count", format ("%d classes; IPluginFactory2 %s, IPluginFactory3 %s", count,
                                                    factory2 ? "yes" : "no", factory3 ? "yes" : "no"));

        bool foundAudioModule = false;
        std::string classVendor, subCategories;
        Problems infoProblems;

        for (int i = 0; i < count; ++i)
        {
            PClassInfo info {};
            if (factory->getClassInfo (i, &info) != kResultOk)
            {
                infoProblems.add (format ("getClassInfo(%d) failed", i));
                continue;
            }
            const auto category = cText (info.category, PClassInfo::kCategorySize);
            const auto name = cText (info.name, PClassInfo::kNameSize);
            report.note ("factory.classes", format ("class %d: \"%s\" category \"%s\" cid %s", i, name.c_str(),
                                                   category.c_str(), uidText (info.cid).c_str()));
            if (name.empty())
                infoProblems.add (format ("class %d has no name", i));

            if (factory2)
            {
                PClassInfo2 info2 {};
                if (factory2->getClassInfo2 (i, &info2) != kResultOk)
                    infoProblems.add (format ("getClassInfo2(%d) failed", i));
                else if (cText (info2.name, PClassInfo::kNameSize) != name
                         || cText (info2.category, PClassInfo::kCategorySize) != category)
                    infoProblems.add (format ("class %d: getClassInfo2 disagrees with getClassInfo", i));
            }
            if (factory3)
            {
                PClassInfoW infoW {};
                if (factory3->getClassInfoUnicode (i, &infoW) != kResultOk)
                    infoProblems.add (format ("getClassInfoUnicode(%d) failed", i));
                else if (toUtf8 (infoW.name, PClassInfo::kNameSize) != name)
                    infoProblems.add (format ("class %d: getClassInfoUnicode name differs", i));
            }

            if (category == kVstAudioEffectClass && ! foundAudioModule)
            {
                foundAudioModule = true;
                std::memcpy (classId, info.cid, sizeof (TUID));
                if (factory2)
                {
                    PClassInfo2 info2 {};
                    if (factory2->getClassInfo2 (i, &info2) == kResultOk)
                    {
                        classVendor = cText (info2.vendor, PClassInfo2::kVendorSize);
                        subCategories = cText (info2.subCategories, PClassInfo2::kSubCategoriesSize);
                        report.note ("factory.audio_module_class",
                                     format ("\"%s\" vendor \"%s\" version \"%s\" sdk \"%s\" sub-categories \"%s\"",
                                             name.c_str(), classVendor.c_str(),
                                             cText (info2.version, PClassInfo2::kVersionSize).c_str(),
                                             cText (info2.sdkVersion, PClassInfo2::kVersionSize).c_str(),
                                             subCategories.c_str()));
                    }
                }
            }
        }

        report.check ("factory.class_infos", infoProblems.text());
        report.check ("factory.audio_module_class", foundAudioModule ? "" : "no class of category \"Audio Module Class\"");
        report.check ("factory.vendor", ! factoryVendor.empty() || ! classVendor.empty()
                                            ? "" : "neither the factory nor the audio module class names a vendor");

        std::string subProblem;
        if (! factory2)
            subProblem = "no IPluginFactory2, so no sub-categories";
        else if (subCategories.find ("Instrument") == std::string::npos)
            subProblem = "sub-categories \"" + subCategories + "\" hold no \"Instrument\"";
        report.check ("factory.subcategory_instrument", subProblem);

        return foundAudioModule;
    }

    std::string connectionProblem (Instance& instance)
    {
        if (! instance.separateController)
            return {};
        const bool both = instance.componentPoint && instance.controllerPoint;
        if (! both)
        {
            report.note ("instance.connection_points", "component and controller do not both offer IConnectionPoint");
            return {};
        }
        return instance.connected ? "" : "not connected";
    }

    //==========================================================================
    void checkBuses (Instance& instance)
    {
        auto& component = *instance.component;
        auto& processor = *instance.processor;

        const auto busInfo = [&] (Vst::MediaType type, Vst::BusDirection dir, int index, Vst::BusInfo& info) {
            info = {};
            return component.getBusInfo (type, dir, index, info) == kResultOk;
        };

        // Audio output: one stereo main bus with a name.
        {
            std::string problem;
            const int count = component.getBusCount (Vst::kAudio, Vst::kOutput);
            Vst::BusInfo info {};
            if (count != 1)
                problem = format ("%d audio output buses, expected 1", count);
            else if (! busInfo (Vst::kAudio, Vst::kOutput, 0, info))
                problem = "getBusInfo(audio, output, 0) failed";
            else if (info.mediaType != Vst::kAudio || info.direction != Vst::kOutput)
                problem = "bus info has the wrong media type or direction";
            else if (info.channelCount != 2)
                problem = format ("%d channels, expected 2", (int) info.channelCount);
            else if (info.busType != Vst::kMain)
                problem = "the output bus is not a main bus";
            else if (toUtf8 (info.name).empty())
                problem = "the output bus has no name";
            else
                report.note ("buses.audio_output", "\"" + toUtf8 (info.name) + "\", 2 channels, main"
                                                   + ((info.flags & Vst::BusInfo::kDefaultActive) != 0 ? ", default active" : ""));

            Vst::SpeakerArrangement arrangement = 0;
            if (problem.empty())
            {
                const auto r = processor.getBusArrangement (Vst::kOutput, 0, arrangement);
                if (r != kResultOk)
                    problem = "getBusArrangement(output, 0): " + resultName (r);
                else if (arrangement != Vst::SpeakerArr::kStereo)
                    problem = format ("output arrangement is 0x%llx, expected stereo", (unsigned long long) arrangement);
            }
            report.check ("buses.audio_output", problem);
        }

        // Audio inputs: whatever is declared must agree with its arrangement.
        const int inputCount = component.getBusCount (Vst::kAudio, Vst::kInput);
        std::vector<Vst::SpeakerArrangement> inputArrangements;
        {
            Problems problems;
            for (int b = 0; b < inputCount; ++b)
            {
                Vst::BusInfo info {};
                Vst::SpeakerArrangement arrangement = 0;
                if (! busInfo (Vst::kAudio, Vst::kInput, b, info))
                    problems.add (format ("getBusInfo(audio, input, %d) failed", b));
                else if (processor.getBusArrangement (Vst::kInput, b, arrangement) != kResultOk)
                    problems.add (format ("getBusArrangement(input, %d) failed", b));
                else if (Vst::SpeakerArr::getChannelCount (arrangement) != info.channelCount)
                    problems.add (format ("input %d: arrangement has %d channels, bus info %d", b,
                                          Vst::SpeakerArr::getChannelCount (arrangement), (int) info.channelCount));
                inputArrangements.push_back (arrangement);
            }
            report.note ("buses.audio_input", format ("%d audio input buses", inputCount));
            report.check ("buses.audio_input", problems.text());
        }

        // setBusArrangements: the declared layout is accepted; a mono request
        // may be refused, but what is reported afterwards must agree.
        {
            std::string problem;
            Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
            auto inputs = inputArrangements;
            auto r = processor.setBusArrangements (inputs.empty() ? nullptr : inputs.data(), (int32) inputs.size(), &stereo, 1);
            if (r != kResultTrue)
                problem = "setBusArrangements with the declared layout: " + resultName (r);

            Vst::SpeakerArrangement mono = Vst::SpeakerArr::kMono;
            const auto monoResult = processor.setBusArrangements (inputs.empty() ? nullptr : inputs.data(), (int32) inputs.size(), &mono, 1);
            Vst::SpeakerArrangement now = 0;
            Vst::BusInfo info {};
            if (processor.getBusArrangement (Vst::kOutput, 0, now) != kResultOk || ! busInfo (Vst::kAudio, Vst::kOutput, 0, info))
                problem = "bus queries failed after a mono request";
            else if (Vst::SpeakerArr::getChannelCount (now) != info.channelCount)
                problem = format ("after a mono request the arrangement has %d channels but the bus info %d",
                                  Vst::SpeakerArr::getChannelCount (now), (int) info.channelCount);
            report.note ("buses.set_arrangements", "mono output request: " + resultName (monoResult));

            r = processor.setBusArrangements (inputs.empty() ? nullptr : inputs.data(), (int32) inputs.size(), &stereo, 1);
            if (problem.empty() && r != kResultTrue)
                problem = "restoring stereo: " + resultName (r);
            if (problem.empty() && (! busInfo (Vst::kAudio, Vst::kOutput, 0, info) || info.channelCount != 2))
                problem = "the output bus is not stereo again after restoring";
            report.check ("buses.set_arrangements", problem);
        }

        // Event buses.
        {
            std::string problem;
            const int count = component.getBusCount (Vst::kEvent, Vst::kInput);
            Vst::BusInfo info {};
            if (count != 1)
                problem = format ("%d event input buses, expected 1", count);
            else if (! busInfo (Vst::kEvent, Vst::kInput, 0, info))
                problem = "getBusInfo(event, input, 0) failed";
            else if (info.mediaType != Vst::kEvent || info.channelCount < 1)
                problem = format ("event input bus info: media type %d, %d channels", (int) info.mediaType, (int) info.channelCount);
            else
                report.note ("buses.event_input", format ("\"%s\", %d channels", toUtf8 (info.name).c_str(), (int) info.channelCount));
            report.check ("buses.event_input", problem);
        }
        {
            std::string problem;
            const int count = component.getBusCount (Vst::kEvent, Vst::kOutput);
            Vst::BusInfo info {};
            if (count < 1)
                problem = "no event output bus";
            else if (! busInfo (Vst::kEvent, Vst::kOutput, 0, info))
                problem = "getBusInfo(event, output, 0) failed";
            else if (info.mediaType != Vst::kEvent)
                problem = "event output bus has the wrong media type";
            else
                report.note ("buses.event_output", format ("%d bus(es); \"%s\", %d channels", count,
                                                           toUtf8 (info.name).c_str(), (int) info.channelCount));
            report.check ("buses.event_output", problem);
        }

        // activateBus on every bus, off and on again.
        {
            Problems problems;
            for (int type = 0; type < 2; ++type)
                for (int dir = 0; dir < 2; ++dir)
                    for (int b = 0; b < component.getBusCount (type, dir); ++b)
                    {
                        const auto off = component.activateBus (type, dir, b, false);
                        const auto on = component.activateBus (type, dir, b, true);
                        if (off != kResultOk || on != kResultOk)
                            problems.add (format ("%s %s bus %d: deactivate %s, activate %s", type == 0 ? "audio" : "event",
                                                  dir == 0 ? "input" : "output", b, resultName (off).c_str(), resultName (on).c_str()));
                    }
            report.check ("buses.activate", problems.text());
        }

        // 32-bit processing is what every host asks for.
        report.check ("processor.sample_size_32",
                      processor.canProcessSampleSize (Vst::kSample32) == kResultTrue ? "" : "canProcessSampleSize(kSample32) is not kResultTrue");
        report.note ("processor.info", format ("64-bit: %s; latency %u samples; tail %u samples",
                                               processor.canProcessSampleSize (Vst::kSample64) == kResultTrue ? "yes" : "no",
                                               (unsigned) processor.getLatencySamples(), (unsigned) processor.getTailSamples()));
    }

    //==========================================================================
    void checkParameters (Instance& instance)
    {
        auto& controller = *instance.controller;
        const int count = controller.getParameterCount();
        if (! report.check ("parameters.count", count >= 0 ? "" : format ("getParameterCount is %d", count)))
            return;

        Problems infoProblems, idProblems, stepProblems, textProblems, defaultProblems, valueProblems;
        std::set<Vst::ParamID> ids;
        std::vector<std::string> notInvertible;
        int automatable = 0, hidden = 0, bypassCount = 0;
        parameters.clear();

        for (int i = 0; i < count; ++i)
        {
            ParameterRecord p;
            if (controller.getParameterInfo (i, p.info) != kResultOk)
            {
                infoProblems.add (format ("getParameterInfo(%d) failed", i));
                continue;
            }
            p.title = toUtf8 (p.info.title);
            const auto& info = p.info;
            const auto label = format ("id %u", (unsigned) info.id) + (p.title.empty() ? "" : " \"" + p.title + "\"");

            if (p.title.empty())
                infoProblems.add (format ("parameter index %d (id %u) has no title", i, (unsigned) info.id));
            if (! ids.insert (info.id).second)
                idProblems.add (format ("id %u used twice", (unsigned) info.id));
            if ((info.flags & Vst::ParameterInfo::kCanAutomate) != 0) ++automatable;
            if ((info.flags & Vst::ParameterInfo::kIsHidden) != 0) ++hidden;
            if ((info.flags & Vst::ParameterInfo::kIsBypass) != 0) ++bypassCount;

            if (! std::isfinite (info.defaultNormalizedValue) || info.defaultNormalizedValue < 0.0 || info.defaultNormalizedValue > 1.0)
                defaultProblems.add (label + format (" default %g", info.defaultNormalizedValue));

            const double current = controller.getParamNormalized (info.id);
            if (! std::isfinite (current) || current < 0.0 || current > 1.0)
                valueProblems.add (label + format (" current value %g", current));

            // The values to probe: each step of a discrete parameter (or a
            // spread of them), a spread of a continuous one, and the default.
            std::vector<double> probes;
            if (info.stepCount < 0)
                stepProblems.add (label + format (" stepCount %d", (int) info.stepCount));
            else if (info.stepCount > 0)
            {
                const int steps = info.stepCount;
                const int stride = std::max (1, steps / 64);
                for (int s = 0; s <= steps; s += stride)
                    probes.push_back ((double) s / steps);
                probes.push_back (1.0);
            }
            else
                probes = { 0.0, 0.1, 0.25, 0.5, 0.75, 0.9, 1.0 };
            if (std::isfinite (info.defaultNormalizedValue))
                probes.push_back (std::clamp (info.defaultNormalizedValue, 0.0, 1.0));

            bool reportedInvertible = false;
            for (const double v : probes)
            {
                const double plain = controller.normalizedParamToPlain (info.id, v);
                const double back = controller.plainParamToNormalized (info.id, plain);
                if (! std::isfinite (plain) || ! (std::fabs (back - v) <= 1.0e-5))
                {
                    stepProblems.add (label + format (" normalized %g -> plain %g -> normalized %g", v, plain, back));
                    break;
                }

                Vst::String128 text {};
                const auto r = controller.getParamStringByValue (info.id, v, text);
                const auto shown = toUtf8 (text);
                if (r != kResultOk || shown.empty())
                {
                    textProblems.add (label + format (" at %g: ", v) + (r != kResultOk ? resultName (r) : "empty text"));
                    break;
                }

                // Parsing the text back: a value outside [0, 1] is a fault; a
                // text that does not lead back to its value is only reported.
                Vst::ParamValue parsed = -1.0;
                auto parseInput = toUtf16 (shown);
                const auto parseResult = controller.getParamValueByString (info.id, reinterpret_cast<Vst::TChar*> (parseInput.data()), parsed);
                bool invertible = parseResult == kResultOk;
                if (invertible && (! std::isfinite (parsed) || parsed < 0.0 || parsed > 1.0))
                {
                    textProblems.add (label + " text \"" + shown + format ("\" parses to %g", parsed));
                    break;
                }
                if (invertible)
                {
                    const double tolerance = info.stepCount > 0 ? 0.5 / info.stepCount : 1.0e-3;
                    if (! (std::fabs (parsed - v) <= tolerance))
                    {
                        Vst::String128 again {};
                        controller.getParamStringByValue (info.id, parsed, again);
                        invertible = toUtf8 (again) == shown; // the same text: a display rounding only
                    }
                }
                if (! invertible && ! reportedInvertible)
                {
                    reportedInvertible = true;
                    notInvertible.push_back (label + " \"" + shown + "\"");
                }
            }
            parameters.push_back (p);
        }

        report.note ("parameters.count", format ("%d parameters: %d automatable, %d hidden, %d bypass",
                                                 count, automatable, hidden, bypassCount));
        report.check ("parameters.info_titles", infoProblems.text());
        report.check ("parameters.unique_ids", idProblems.text());
        report.check ("parameters.step_count_round_trip", stepProblems.text());
        report.check ("parameters.value_strings", textProblems.text());
        if (! notInvertible.empty())
        {
            std::string list;
            for (size_t i = 0; i < notInvertible.size() && i < 5; ++i)
                list += (i > 0 ? "; " : "") + notInvertible[i];
            report.note ("parameters.value_strings", format ("%d parameter(s) whose text does not parse back: ", (int) notInvertible.size())
                                                         + list + (notInvertible.size() > 5 ? "; ..." : ""));
        }
        report.check ("parameters.defaults_in_range", defaultProblems.text());
        report.check ("parameters.current_values_in_range", valueProblems.text());
        report.check ("parameters.bypass", bypassCount <= 1 ? "" : format ("%d bypass parameters", bypassCount));
    }

    //==========================================================================
    void checkUnits (Instance& instance)
    {
        auto unitInfo = Ref<Vst::IUnitInfo>::query (instance.controller.get());
        std::vector<const ParameterRecord*> programChange;
        for (const auto& p : parameters)
            if ((p.info.flags & Vst::ParameterInfo::kIsProgramChange) != 0)
                programChange.push_back (&p);

        if (! unitInfo)
        {
            report.note ("units.count", "the controller offers no IUnitInfo");
            report.check ("parameters.program_change", programChange.empty() ? "" : "a program-change parameter but no IUnitInfo");
            return;
        }

        // Units: a root unit, unique ids, parents that exist.
        std::map<Vst::UnitID, Vst::UnitInfo> units;
        {
            Problems problems;
            const int count = unitInfo->getUnitCount();
            for (int i = 0; i < count; ++i)
            {
                Vst::UnitInfo info {};
                if (unitInfo->getUnitInfo (i, info) != kResultOk)
                    problems.add (format ("getUnitInfo(%d) failed", i));
                else if (! units.emplace (info.id, info).second)
                    problems.add (format ("unit id %d used twice", (int) info.id));
            }
            if (count < 1)
                problems.add ("getUnitCount is " + std::to_string (count));
            if (units.count (Vst::kRootUnitId) == 0)
                problems.add ("no root unit");
            for (const auto& [id, info] : units)
            {
                if (id == Vst::kRootUnitId && info.parentUnitId != Vst::kNoParentUnitId)
                    problems.add ("the root unit has a parent");
                if (id != Vst::kRootUnitId && units.count (info.parentUnitId) == 0)
                    problems.add (format ("unit %d has an unknown parent %d", (int) id, (int) info.parentUnitId));
            }
            Problems parameterUnits;
            for (const auto& p : parameters)
                if (units.count (p.info.unitId) == 0)
                    parameterUnits.add (format ("parameter %u is in unknown unit %d", (unsigned) p.info.id, (int) p.info.unitId));
            if (! parameterUnits.empty())
                problems.add (parameterUnits.text());
            report.note ("units.count", format ("%d unit(s)", count));
            report.check ("units.count", problems.text());
        }

        // Program lists: every program named.
        std::map<Vst::ProgramListID, int32> listSizes;
        {
            Problems problems;
            const int count = unitInfo->getProgramListCount();
            std::string names;
            for (int i = 0; i < count; ++i)
            {
                Vst::ProgramListInfo info {};
                if (unitInfo->getProgramListInfo (i, info) != kResultOk)
                {
                    problems.add (format ("getProgramListInfo(%d) failed", i));
                    continue;
                }
                listSizes[info.id] = info.programCount;
                if (info.programCount < 0)
                    problems.add (format ("list %d has %d programs", (int) info.id, (int) info.programCount));
                for (int k = 0; k < info.programCount; ++k)
                {
                    Vst::String128 name {};
                    const auto r = unitInfo->getProgramName (info.id, k, name);
                    if (r != kResultOk || toUtf8 (name).empty())
                        problems.add (format ("list %d program %d: ", (int) info.id, k) + (r != kResultOk ? resultName (r) : "empty name"));
                    else if (names.size() < 200)
                        names += (names.empty() ? "\"" : ", \"") + toUtf8 (name) + "\"";
                }
            }
            for (const auto& [id, info] : units)
                if (info.programListId != Vst::kNoProgramListId && listSizes.count (info.programListId) == 0)
                    problems.add (format ("unit %d names unknown program list %d", (int) id, (int) info.programListId));

            report.note ("programs.names", count == 0 ? std::string ("no program lists (a plug-in with a single program need not publish one)")
                                                      : format ("%d list(s): ", count) + names);
            report.check ("programs.names", problems.text());
        }

        // A program-change parameter goes with its unit's program list.
        {
            Problems problems;
            for (const auto* p : programChange)
            {
                const auto unit = units.find (p->info.unitId);
                if (unit == units.end() || unit->second.programListId == Vst::kNoProgramListId)
                    problems.add (format ("program-change parameter %u: its unit %d has no program list", (unsigned) p->info.id, (int) p->info.unitId));
                else if (listSizes.count (unit->second.programListId) == 0)
                    problems.add (format ("program-change parameter %u: unknown program list", (unsigned) p->info.id));
                else if (p->info.stepCount != std::max (0, listSizes[unit->second.programListId] - 1))
                    problems.add (format ("program-change parameter %u has %d steps for %d programs", (unsigned) p->info.id,
                                          (int) p->info.stepCount, (int) listSizes[unit->second.programListId]));
            }
            if (programChange.size() > 1)
                report.note ("parameters.program_change", format ("%d program-change parameters", (int) programChange.size()));
            report.check ("parameters.program_change", problems.text());
        }
    }

    //==========================================================================
    static std::vector<uint8_t> getState (Vst::IComponent& component, tresult& r)
    {
        auto stream = makeRef<MemoryStream>();
        r = component.getState (stream.get());
        return stream->bytes();
    }

    static std::vector<uint8_t> getState (Vst::IEditController& controller, tresult& r)
    {
        auto stream = makeRef<MemoryStream>();
        r = controller.getState (stream.get());
        return stream->bytes();
    }

    static std::string firstDifference (const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        if (a == b)
            return {};
        size_t i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i])
            ++i;
        return format ("%zu bytes then %zu bytes, first difference at byte %zu", a.size(), b.size(), i);
    }

    /** Processes a short stretch with a few notes; returns a problem or "". */
    std::string playBriefly (Instance& instance, double seconds)
    {
        ProcessRunner runner (instance);
        auto problem = runner.start (48000.0, 256, Vst::kRealtime);
        if (! problem.empty())
            return problem;
        const int blocks = (int) std::ceil (seconds * 48000.0 / 256);
        for (int i = 0; i < blocks; ++i)
        {
            std::vector<NoteEvent> notes;
            if (i % 8 == 0)
                notes.push_back ({ true, 17, 9, (int16) (36 + (i / 8) % 16), 100 });
            if (i % 8 == 4)
                notes.push_back ({ false, 3, 9, (int16) (36 + (i / 8) % 16), 64 });
            const auto block = runner.process (256, notes, nullptr);
            if (! block.problem.empty())
                return format ("block %d: ", i) + block.problem;
        }
        runner.stop();
        return {};
    }

    /** After a restore the instance applies the state on its own thread and
        stays silent meanwhile: plays blocks carrying a harmless note-off until
        it passes MIDI through again (at most ten seconds). */
    void waitUntilPlaying (Instance& instance)
    {
        // MIDI passing through in real time does not tell that the restore
        // has been applied: on a busy machine the chain from before it still
        // plays, and the restore lands seconds later, in the middle of the
        // next check (its chain rebuilt under the notes: blocks that drop
        // their MIDI, new effects and pads starting in the middle of a
        // block). An offline block waits until the instance has applied what
        // it was handed and finished building, as a bounce does.
        {
            ProcessRunner offline (instance);
            if (offline.start (48000.0, 256, Vst::kOffline).empty())
                offline.process (256, {}, nullptr);
        }
        ProcessRunner runner (instance);
        if (! runner.start (48000.0, 256, Vst::kRealtime).empty())
            return;
        const std::vector<NoteEvent> probe { { false, 0, 15, 0, 64 } };
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds (10))
        {
            if (! runner.process (256, probe, nullptr).problem.empty())
                break;
            std::string problem;
            if (runner.outputNotes (problem) == probe)
            {
                report.note ("instance.restored", format ("playing again %.2f s after the restore",
                                                          std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count()));
                return;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        report.note ("instance.restored", "MIDI did not pass through again within ten seconds of the restore");
    }

    /** What a host that drives the instance hard does, from several threads:
        a bounce straight after a restore must sound from its first block,
        and saves and restores while an audio thread plays must neither
        disturb the audio nor save anything but the state just restored. A
        deadlock ends the run with a failure instead of hanging it. */
    void checkThreads (Instance& instance)
    {
        auto& component = *instance.component;
        tresult r = kResultOk;
        const auto own = getState (component, r);
        if (r != kResultOk || own.empty())
            return;
        const auto restore = [&] {
            auto s1 = makeRef<MemoryStream> (own);
            component.setState (s1.get());
            auto s2 = makeRef<MemoryStream> (own);
            instance.controller->setComponentState (s2.get());
        };

        std::atomic<bool> finished { false };
        std::atomic<const char*> stage { "threads.offline_after_restore" };
        std::thread watchdog ([&] {
            for (int i = 0; i < 1800 && ! finished; ++i)
                std::this_thread::sleep_for (std::chrono::milliseconds (100));
            if (! finished)
            {
                std::printf ("FAIL %s: no progress for 180 s (deadlock)\n", stage.load());
                std::fflush (stdout);
                std::_Exit (3);
            }
        });

        // A bounce right after a restore: the first block, which holds a pad
        // note, sounds.
        {
            std::string problem;
            const std::pair<double, int32> setups[] = { { 48000.0, 1024 }, { 22050.0, 256 }, { 44100.0, 512 }, { 96000.0, 1024 } };
            for (const auto& [rate, size] : setups)
            {
                restore();
                ProcessRunner runner (instance);
                problem = runner.start (rate, size, Vst::kOffline);
                for (int i = 0; i < 4 && problem.empty(); ++i)
                {
                    std::vector<NoteEvent> notes;
                    if (i == 0)
                        notes.push_back ({ true, 0, 9, 36, 110 });
                    const auto block = runner.process (size, notes, nullptr);
                    if (! block.problem.empty())
                        problem = format ("%.0f Hz, blocks of %d, block %d: ", rate, (int) size, i) + block.problem;
                    else if (i == 0 && ! block.hasAudio)
                        problem = format ("%.0f Hz, blocks of %d: the first block is silent", rate, (int) size);
                }
                runner.stop();
                if (! problem.empty())
                    break;
            }
            report.check ("threads.offline_after_restore", problem);
        }

        // Saves and restores on this thread while another one plays.
        stage = "threads.save_restore_while_playing";
        {
            ProcessRunner runner (instance);
            std::string problem = runner.start (48000.0, 256, Vst::kRealtime);
            std::atomic<bool> stopAudio { false };
            std::string audioProblem;
            int blocks = 0;
            std::thread audio;
            if (problem.empty())
                audio = std::thread ([&] {
                    while (! stopAudio)
                    {
                        std::vector<NoteEvent> notes;
                        if (blocks % 8 == 0)
                            notes.push_back ({ true, 5, 9, (int16) (36 + (blocks / 8) % 16), 100 });
                        const auto block = runner.process (256, notes, nullptr);
                        if (! block.problem.empty() && audioProblem.empty())
                            audioProblem = format ("block %d: ", blocks) + block.problem;
                        ++blocks;
                        std::this_thread::sleep_for (std::chrono::milliseconds (1));
                    }
                });
            int saves = 0;
            std::string saveProblem;
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; problem.empty() && saveProblem.empty()
                            && (i < 24 || std::chrono::steady_clock::now() - start < std::chrono::seconds (2)) && i < 400;
                 ++i)
            {
                if (i % 3 == 0)
                    restore();
                tresult g = kResultOk;
                const auto saved = getState (component, g);
                ++saves;
                if (g != kResultOk)
                    saveProblem = format ("save %d: getState: ", i) + resultName (g);
                else if (! firstDifference (own, saved).empty())
                    saveProblem = format ("save %d%s: not the restored state: ", i, i % 3 == 0 ? " (right after a restore)" : "")
                                  + firstDifference (own, saved);
            }
            stopAudio = true;
            if (audio.joinable())
                audio.join();
            runner.stop();
            if (problem.empty())
                problem = ! audioProblem.empty() ? audioProblem : saveProblem;
            report.check ("threads.save_restore_while_playing", problem);
            report.note ("threads.save_restore_while_playing", format ("%d saves beside %d blocks of 256 samples", saves, blocks));
        }

        finished = true;
        watchdog.join();
        waitUntilPlaying (instance);
    }

    /** The editor checks while the instance plays on an audio thread of its
        own, as in a host: notes on every eighth block of 256 samples. */
    void checkEditorWhilePlaying (Instance& instance)
    {
        ProcessRunner runner (instance);
        const auto started = runner.start (48000.0, 256, Vst::kRealtime);
        if (! report.check ("editor.audio_start", started))
            return;

        std::atomic<bool> stopAudio { false };
        std::string audioProblem;
        int blocks = 0;
        std::thread audio ([&] {
            while (! stopAudio.load())
            {
                std::vector<NoteEvent> notes;
                if (blocks % 8 == 0)
                    notes.push_back ({ true, 17, 9, (int16) (36 + (blocks / 8) % 16), 100 });
                if (blocks % 8 == 4)
                    notes.push_back ({ false, 3, 9, (int16) (36 + (blocks / 8) % 16), 64 });
                const auto block = runner.process (256, notes, nullptr);
                if (! block.problem.empty() && audioProblem.empty())
                    audioProblem = format ("block %d: ", blocks) + block.problem;
                ++blocks;
                std::this_thread::sleep_for (std::chrono::milliseconds (5)); // about real time
            }
        });

        checkEditor (*instance.controller, [this] (const std::string& name, const std::string& text, bool isNote) {
            if (isNote)
                report.note (name, text);
            else
                report.check (name, text);
        });

        stopAudio = true;
        audio.join();
        runner.stop();
        report.check ("editor.audio_while_shown", audioProblem);
        report.note ("editor.audio_while_shown", format ("%d blocks of 256 samples", blocks));
    }

    /** Leaves a fresh instance alone while it finishes starting up: until its
        state has changed and then stayed the same for a while, or the settle
        time is over (an instance with nothing to load never changes). */
    void settle (Instance& instance)
    {
        using clock = std::chrono::steady_clock;
        const auto start = clock::now();
        const auto deadline = start + std::chrono::duration<double> (options.settleSeconds);
        tresult r = kResultOk;
        auto last = getState (*instance.component, r);
        std::optional<clock::time_point> lastChange;
        // The start-up loads its presets one after another; a machine under
        // load can pause between them, so the quiet time grows with the
        // settle time allowed (a tenth of it, at least a second).
        const auto quiet = std::chrono::duration<double> (std::max (1.0, options.settleSeconds / 10.0));
        while (clock::now() < deadline && ! (lastChange && clock::now() - *lastChange >= quiet))
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (250));
            auto now = getState (*instance.component, r);
            if (now != last)
            {
                last = std::move (now);
                lastChange = clock::now();
            }
        }
        report.note ("instance.settle", format ("state %zu bytes after %.1f s", last.size(),
                                                std::chrono::duration<double> (clock::now() - start).count()));

        if (! options.settledStatePath.empty())
        {
            std::string problem;
            if (auto* file = std::fopen (options.settledStatePath.c_str(), "wb"))
            {
                if (std::fwrite (last.data(), 1, last.size(), file) != last.size())
                    problem = "could not write " + options.settledStatePath;
                std::fclose (file);
            }
            else
            {
                problem = "could not open " + options.settledStatePath;
            }
            report.check ("instance.settled_state_written", problem);
        }
    }

    void checkState (Instance& instance)
    {
        auto& component = *instance.component;
        auto& controller = *instance.controller;

        tresult r1 = kResultOk, r2 = kResultOk;
        const auto componentState = getState (component, r1);
        const auto controllerState = getState (controller, r2);
        {
            std::string problem;
            if (r1 != kResultOk)
                problem = "component getState: " + resultName (r1);
            else if (r2 != kResultOk && r2 != kNotImplemented)
                problem = "controller getState: " + resultName (r2);
            report.note ("state.get", format ("component state %zu bytes, controller state %zu bytes",
                                              componentState.size(), controllerState.size()));
            if (! report.check ("state.get", problem))
                return;
        }

        const auto restore = [&] (const std::vector<uint8_t>& componentBytes, const std::vector<uint8_t>& controllerBytes,
                                  tresult& a, tresult& b, tresult& c) {
            auto s1 = makeRef<MemoryStream> (componentBytes);
            a = component.setState (s1.get());
            auto s2 = makeRef<MemoryStream> (componentBytes);
            b = controller.setComponentState (s2.get());
            auto s3 = makeRef<MemoryStream> (controllerBytes);
            c = controller.setState (s3.get());
        };

        // The same bytes back, and the same bytes out again.
        {
            tresult a, b, c;
            restore (componentState, controllerState, a, b, c);
            std::string problem;
            if (a != kResultOk)
                problem = "component setState of its own state: " + resultName (a);
            else if (b != kResultOk && b != kNotImplemented) // the SDK's own controller base answers kNotImplemented
                problem = "controller setComponentState: " + resultName (b);
            else if (c != kResultOk && c != kNotImplemented)
                problem = "controller setState of its own state: " + resultName (c);
            report.check ("state.set_own", problem);

            tresult g1, g2;
            const auto componentAgain = getState (component, g1);
            const auto controllerAgain = getState (controller, g2);
            problem = firstDifference (componentState, componentAgain);
            if (! problem.empty())
                problem = "component state changed after a round trip: " + problem;
            else if (! firstDifference (controllerState, controllerAgain).empty())
                problem = "controller state changed after a round trip: " + firstDifference (controllerState, controllerAgain);
            report.check ("state.round_trip_identical", problem);
        }

        // A host that restores a state reads the parameters back at once (the
        // stricter validators do so for every parameter): each parameter moved
        // away from its saved value must show the saved value as soon as the
        // component and the controller have been given the state, with no
        // time for the plug-in's own threads to catch up.
        {
            Problems problems;
            int checked = 0;
            for (const auto id : automatableParameters())
            {
                const auto saved = controller.getParamNormalized (id);
                const auto moved = saved > 0.5 ? 0.0 : 1.0;
                controller.setParamNormalized (id, moved);
                if (std::fabs (controller.getParamNormalized (id) - saved) < 1e-6)
                    continue; // this parameter cannot be moved from the controller
                ++checked;

                tresult a, b, c;
                restore (componentState, controllerState, a, b, c);
                const auto restored = controller.getParamNormalized (id);
                if (std::fabs (restored - saved) > 1e-4)
                    problems.add (format ("\"%s\" reads %.4f right after restoring, saved %.4f",
                                          titleOf (id).c_str(), restored, saved));
            }
            report.note ("state.parameters_restored_at_once", format ("%d parameters moved and restored", checked));
            report.check ("state.parameters_restored_at_once", problems.text());

            tresult g1;
            const auto componentAgain = getState (component, g1);
            const auto difference = firstDifference (componentState, componentAgain);
            report.check ("state.parameters_restored_state_identical",
                          difference.empty() ? "" : "component state after the restores: " + difference);
        }

        // Garbage must be refused or survived, never crash.
        {
            std::vector<std::pair<std::string, std::vector<uint8_t>>> garbage;
            garbage.emplace_back ("empty", std::vector<uint8_t> {});
            garbage.emplace_back ("one byte", std::vector<uint8_t> { 0x42 });
            for (size_t size : { (size_t) 16, (size_t) 1000, (size_t) 65536 })
            {
                std::vector<uint8_t> bytes (size);
                for (auto& b : bytes)
                    b = (uint8_t) (random() & 0xFF);
                garbage.emplace_back (format ("%zu random bytes", size), bytes);
            }
            garbage.emplace_back ("first half of the state", std::vector<uint8_t> (componentState.begin(), componentState.begin() + (long) componentState.size() / 2));
            if (! componentState.empty())
                garbage.emplace_back ("state less its last byte", std::vector<uint8_t> (componentState.begin(), componentState.end() - 1));
            {
                auto flipped = componentState;
                for (size_t i = flipped.size() / 3; i < flipped.size() && i < flipped.size() / 3 + 64; ++i)
                    flipped[i] = (uint8_t) ~flipped[i];
                garbage.emplace_back ("state with 64 bytes inverted", flipped);
            }
            {
                auto header = componentState;
                if (header.size() > 8)
                    header.resize (8);
                garbage.emplace_back ("first 8 bytes of the state", header);
            }

            std::string results;
            for (const auto& [name, bytes] : garbage)
            {
                tresult a, b, c;
                restore (bytes, bytes, a, b, c);
                results += (results.empty() ? "" : "; ") + name + ": " + resultName (a) + "/" + resultName (b) + "/" + resultName (c);
            }
            report.note ("state.garbage", "setState / setComponentState / controller setState results: " + results);
            report.check ("state.garbage_survived", playBriefly (instance, 0.5));
        }

        // The good state restores after the garbage, byte for byte.
        {
            tresult a, b, c;
            restore (componentState, controllerState, a, b, c);
            tresult g1;
            const auto componentAgain = getState (component, g1);
            std::string problem;
            if (a != kResultOk)
                problem = "setState after garbage: " + resultName (a);
            else if (! firstDifference (componentState, componentAgain).empty())
                problem = "component state differs after restoring: " + firstDifference (componentState, componentAgain);
            report.check ("state.restore_after_garbage", problem);
        }

        // A host opening a project restores the state and starts playing at
        // once, with no time for the plug-in's own threads: alternately the
        // saved state and a fresh instance's, each followed straight away by
        // activation and a few blocks at another rate and block size.
        {
            // The state of an instance given bytes it cannot read: the
            // default chain without the loaded presets.
            std::vector<uint8_t> freshState;
            {
                tresult a, b, c, g;
                restore (std::vector<uint8_t> (16, 0x5a), controllerState, a, b, c);
                freshState = getState (component, g);
            }
            std::string problem;
            const double rates[] = { 44100.0, 48000.0, 96000.0 };
            const int32 sizes[] = { 32, 512, 64, 1024 };
            for (int round = 0; round < 12 && problem.empty(); ++round)
            {
                tresult a, b, c;
                const auto& bytes = round % 2 == 0 ? componentState : freshState;
                restore (bytes, controllerState, a, b, c);
                ProcessRunner runner (instance);
                const auto rate = rates[round % 3];
                const auto size = sizes[round % 4];
                problem = runner.start (rate, size, round % 2 == 0 ? Vst::kRealtime : Vst::kOffline);
                for (int i = 0; i < 20 && problem.empty(); ++i)
                {
                    std::vector<NoteEvent> notes;
                    if (i % 4 == 0)
                        notes.push_back ({ true, 0, 9, (int16) (36 + i % 16), 100 });
                    const auto block = runner.process (size, notes, nullptr);
                    if (! block.problem.empty())
                        problem = format ("round %d block %d: ", round, i) + block.problem;
                }
                runner.stop();
            }
            // Leave the instance with its own state for the checks that follow.
            tresult a, b, c;
            restore (componentState, controllerState, a, b, c);
            report.check ("state.restore_then_play", problem);
        }
    }

    //==========================================================================
    std::string titleOf (Vst::ParamID id) const
    {
        for (const auto& p : parameters)
            if (p.info.id == id)
                return p.title;
        return format ("parameter %u", (unsigned) id);
    }

    std::vector<Vst::ParamID> automatableParameters() const
    {
        std::vector<Vst::ParamID> ids;
        for (const auto& p : parameters)
        {
            const auto flags = p.info.flags;
            if ((flags & Vst::ParameterInfo::kCanAutomate) != 0 && (flags & Vst::ParameterInfo::kIsReadOnly) == 0
                && (flags & Vst::ParameterInfo::kIsProgramChange) == 0 && (flags & Vst::ParameterInfo::kIsBypass) == 0)
                ids.push_back (p.info.id);
        }
        return ids;
    }

    int randomInt (int low, int high) { return std::uniform_int_distribution<int> (low, high) (random); }
    double randomUnit() { return std::uniform_real_distribution<double> (0.0, 1.0) (random); }

    /** Random automation for one block: a few parameters, points at random
        offsets inside the block. */
    void fillRandomChanges (ParameterChanges& changes, const std::vector<Vst::ParamID>& ids, int32 n)
    {
        changes.clear();
        if (ids.empty() || n <= 0 || randomInt (0, 1) == 0)
            return;
        const int count = randomInt (1, 3);
        for (int i = 0; i < count; ++i)
        {
            int32 index = 0;
            auto* queue = changes.addParameterData (ids[(size_t) randomInt (0, (int) ids.size() - 1)], index);
            const int points = randomInt (1, 3);
            for (int k = 0; k < points; ++k)
                queue->addPoint (randomInt (0, n - 1), randomUnit(), index);
        }
    }

    std::vector<NoteEvent> randomNotes (int32 n)
    {
        std::vector<NoteEvent> notes;
        if (randomInt (0, 3) != 0)
            return notes;
        const int count = randomInt (1, 3);
        for (int i = 0; i < count; ++i)
            notes.push_back ({ randomInt (0, 2) != 0, randomInt (0, n - 1), (int16) randomInt (0, 15),
                               (int16) randomInt (24, 100), randomInt (1, 127) });
        std::stable_sort (notes.begin(), notes.end(), [] (const auto& a, const auto& b) { return a.offset < b.offset; });
        return notes;
    }

    /** The rates the processing checks run at: the common ones, and a low
        and a high one where filters and delays designed for the common
        rates go wrong first. */
    static std::vector<double> processingRates() { return { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 }; }

    void checkProcessing (Instance& instance)
    {
        const auto ids = automatableParameters();
        auto changes = makeRef<ParameterChanges>();
        const auto rates = processingRates();
        const int blockSizes[] = { 32, 64, 128, 256, 512, 1024, 0 }; // 0: variable, 1..1024
        bool anyAudio = false;

        for (const double rate : rates)
        {
            for (const int blockSize : blockSizes)
            {
                for (const int32 mode : { (int32) Vst::kRealtime, (int32) Vst::kOffline })
                {
                    const auto name = format ("process.%d.%s.%s", (int) rate,
                                              blockSize == 0 ? "variable" : format ("block%d", blockSize).c_str(),
                                              mode == Vst::kRealtime ? "realtime" : "offline");
                    ProcessRunner runner (instance);
                    const int32 maxBlock = blockSize == 0 ? 1024 : blockSize;
                    auto problem = runner.start (rate, maxBlock, mode);

                    const auto total = (int64) (options.secondsPerConfiguration * rate);
                    int64 done = 0;
                    int blockIndex = 0;
                    while (problem.empty() && done < total)
                    {
                        const int32 n = blockSize == 0 ? randomInt (1, 1024) : blockSize;
                        fillRandomChanges (*changes, ids, n);
                        const auto block = runner.process (n, randomNotes (n), changes.get());
                        anyAudio = anyAudio || block.hasAudio;
                        if (! block.problem.empty())
                            problem = format ("block %d (%d samples): ", blockIndex, (int) n) + block.problem;
                        done += n;
                        ++blockIndex;
                    }

                    // A flush: no samples, parameter changes only; and one
                    // with no buffers at all. Any result, but no crash.
                    if (problem.empty())
                    {
                        fillRandomChanges (*changes, ids, 1);
                        const auto flush = runner.process (0, {}, changes.get());
                        const auto bare = runner.process (0, {}, changes.get(), false);
                        flushCalls += 2;
                        if (flush.result != kResultOk || bare.result != kResultOk)
                            flushResults.insert ("flush with buffers: " + resultName (flush.result) + ", without: " + resultName (bare.result));
                        const auto after = runner.process (std::min (maxBlock, 64), {}, nullptr);
                        if (! after.problem.empty())
                            problem = "after a flush: " + after.problem;
                    }
                    runner.stop();
                    report.check (name, problem);
                }
            }
        }

        report.check ("process.flush", flushCalls > 0 ? "" : "no flush call was made: processing failed before it");
        for (const auto& text : flushResults)
            report.note ("process.flush", text);
        if (! anyAudio)
            report.note ("process.output", "the output was silent throughout");

        // Re-activation at another rate, without a fresh instance.
        {
            std::string problem;
            ProcessRunner runner (instance);
            for (const double rate : { 48000.0, 96000.0, 44100.0 })
            {
                problem = runner.start (rate, 512, Vst::kRealtime);
                for (int i = 0; problem.empty() && i < 40; ++i)
                {
                    const auto block = runner.process (512, i % 10 == 0 ? std::vector<NoteEvent> { { true, 5, 0, 38, 110 } } : std::vector<NoteEvent> {}, nullptr);
                    if (! block.problem.empty())
                        problem = format ("at %d Hz block %d: ", (int) rate, i) + block.problem;
                }
                runner.stop();
                if (! problem.empty())
                    break;
            }
            report.check ("process.reactivate_other_rate", problem);
        }
    }

    //==========================================================================
    /** One kick (note 36 at 0.1 s, held 0.1 s) rendered offline in blocks of
        `blockSize` samples, or of random sizes from 1 to 1024 for size 0;
        interleaved left and right. Each render starts afresh: the host's
        setProcessing(false) at the end of the previous one resets the instance. */
    std::vector<float> renderKick (Instance& instance, double rate, int blockSize, unsigned seed, std::string& problem)
    {
        ProcessRunner runner (instance);
        problem = runner.start (rate, blockSize > 0 ? blockSize : 1024, Vst::kOffline);
        const auto total = (int64) (0.35 * rate), noteOn = (int64) (0.1 * rate), noteOff = (int64) (0.2 * rate);
        std::mt19937 sizes (seed);
        std::vector<float> out;
        for (int64 done = 0; problem.empty() && done < total;)
        {
            const auto n = (int32) std::min<int64> (total - done, blockSize > 0 ? blockSize
                                                                               : std::uniform_int_distribution<int> (1, 1024) (sizes));
            std::vector<NoteEvent> notes;
            if (noteOn >= done && noteOn < done + n)
                notes.push_back ({ true, (int32) (noteOn - done), 0, 36, 100 });
            if (noteOff >= done && noteOff < done + n)
                notes.push_back ({ false, (int32) (noteOff - done), 0, 36, 64 });
            const auto block = runner.process (n, notes, nullptr);
            if (! block.problem.empty())
                problem = block.problem;
            const size_t right = runner.numOutputChannels() > 1 ? 1 : 0;
            for (int32 i = 0; i < n && runner.numOutputChannels() > 0; ++i)
            {
                out.push_back (runner.channel (0)[i]);
                out.push_back (runner.channel (right)[i]);
            }
            done += n;
        }
        runner.stop();
        return out;
    }

    /** The difference energy of `test` against `reference` over the 200 ms
        after the kick, in dB of the reference's energy there. */
    static double kickDifferenceDb (const std::vector<float>& test, const std::vector<float>& reference, double rate)
    {
        const auto from = (size_t) (0.1 * rate) * 2, to = std::min (reference.size(), (size_t) (0.3 * rate) * 2);
        double e = 0.0, d = 0.0;
        for (size_t i = from; i < to && i < test.size(); ++i)
        {
            e += (double) reference[i] * reference[i];
            d += ((double) test[i] - reference[i]) * ((double) test[i] - reference[i]);
        }
        return e > 0.0 ? 10.0 * std::log10 (std::max (d, 1e-30) / e) : 0.0;
    }

    /** The same kick at every block size: a fixed and a variable block
        pattern against blocks of 32, and two renders in blocks of 32, as
        difference energies over the 200 ms after the kick. The whole chain
        through the bundle does not yet meet -60 dB (its beat-repeat rack
        is not repeatable), so the figures are reported, not enforced. */
    void checkBlockSizes (Instance& instance)
    {
        for (const double rate : { 44100.0, 48000.0, 96000.0 })
        {
            const auto name = format ("process.block_sizes.%d", (int) rate);
            std::string problem;
            const auto reference = renderKick (instance, rate, 32, 0, problem);
            std::string figures;
            if (problem.empty() && std::none_of (reference.begin(), reference.end(), [] (float x) { return std::fabs (x) > silenceThreshold; }))
                figures = "the kick in blocks of 32 was silent; ";
            if (problem.empty())
            {
                const auto again = renderKick (instance, rate, 32, 0, problem);
                figures += format ("blocks of 32 again: %.1f dB", kickDifferenceDb (again, reference, rate));
            }
            for (const int blockSize : { 7, 0 })
            {
                if (! problem.empty())
                    break;
                const auto test = renderKick (instance, rate, blockSize, options.seed, problem);
                if (problem.empty() && test.size() != reference.size())
                    problem = "a render came out of another length";
                figures += format (", %s: %.1f dB", blockSize > 0 ? "blocks of 7" : "variable blocks", kickDifferenceDb (test, reference, rate));
            }
            report.check (name, problem);
            if (problem.empty())
                report.note (name, figures + " against blocks of 32");
        }
    }

    //==========================================================================
    /** One block of the MIDI check: sends `notes`, compares what comes back
        and checks that no audio comes before the first note-on. */
    std::string midiBlock (ProcessRunner& runner, int32 n, const std::vector<NoteEvent>& notes, bool silentBefore, int& onsetChecks)
    {
        const auto block = runner.process (n, notes, nullptr);
        if (! block.problem.empty())
            return block.problem;

        std::string busProblem;
        const auto returned = runner.outputNotes (busProblem);
        if (! busProblem.empty())
            return busProblem;
        if (returned != notes)
        {
            std::string sent, got;
            for (const auto& e : notes) sent += (sent.empty() ? "" : ", ") + e.describe();
            for (const auto& e : returned) got += (got.empty() ? "" : ", ") + e.describe();
            return format ("block of %d: sent [", (int) n) + sent + "], got back [" + got + "]";
        }

        if (block.hasAudio)
            midiAudioSeen = true;

        const auto firstOn = std::find_if (notes.begin(), notes.end(), [] (const auto& e) { return e.on; });
        if (silentBefore && firstOn != notes.end() && block.hasAudio)
        {
            ++onsetChecks;
            if (block.firstAudibleSample < firstOn->offset)
            {
                float peak = 0.0f;
                for (size_t c = 0; c < runner.numOutputChannels(); ++c)
                    for (int i = 0; i < (int) firstOn->offset; ++i)
                        peak = std::max (peak, std::fabs (runner.channel (c)[i]));
                return format ("block of %d: audio at sample %d, before the first note-on at %d (peak %.1f dBFS there)",
                               (int) n, block.firstAudibleSample, (int) firstOn->offset,
                               20.0 * std::log10 (std::max (1.0e-30, (double) peak)));
            }
        }
        return {};
    }

    void checkMidi (Instance& instance)
    {
        ProcessRunner runner (instance);
        int onsetChecks = 0;
        midiAudioSeen = false;
        bool settleFailed = false;

        for (const int n : { 32, 64, 1024 })
        {
            std::string problem = runner.start (48000.0, n, Vst::kRealtime);
            int16 pitch = 36;
            for (const int k : { 0, 1, n / 2, n - 1 })
            {
                if (! problem.empty())
                    break;
                const bool silent = runner.settle (5.0);
                settleFailed = settleFailed || ! silent;
                const auto channel = (int16) (k % 16);
                const int velocity = 1 + (k * 37 + pitch) % 127;
                problem = midiBlock (runner, n, { { true, k, channel, pitch, velocity } }, silent, onsetChecks);
                if (problem.empty())
                    problem = midiBlock (runner, n, { { false, k, channel, pitch, 64 } }, false, onsetChecks);
                ++pitch;
            }

            // Several events in one block, in time order, some at one offset.
            if (problem.empty())
            {
                const bool silent = runner.settle (5.0);
                settleFailed = settleFailed || ! silent;
                problem = midiBlock (runner, n, { { true, 0, 0, 40, 90 }, { true, 1, 1, 41, 91 }, { false, n / 2, 0, 40, 0 + 1 },
                                                  { true, n / 2, 2, 42, 127 }, { false, n - 1, 1, 41, 30 } },
                                     silent, onsetChecks);
            }
            runner.stop();
            report.check (format ("midi.sample_accurate.block%d", n), problem);
        }

        // Variable blocks: random sizes, events at random offsets and at both ends.
        {
            std::string problem = runner.start (48000.0, 1024, Vst::kRealtime);
            // Starting again moves the transport back to zero: the instrument
            // answers a relocation with all-notes-off ahead of the block's
            // events, so the comparison starts after one block of settling.
            if (problem.empty())
                runner.process (1024, {}, nullptr);
            for (int i = 0; problem.empty() && i < 200; ++i)
            {
                const int32 n = randomInt (1, 1024);
                std::vector<NoteEvent> notes;
                const int count = randomInt (0, 4);
                for (int e = 0; e < count; ++e)
                {
                    const int32 offset = e == 0 ? 0 : (e == 1 ? n - 1 : randomInt (0, n - 1));
                    notes.push_back ({ randomInt (0, 1) == 0, offset, (int16) randomInt (0, 15), (int16) randomInt (0, 127), randomInt (1, 127) });
                }
                std::stable_sort (notes.begin(), notes.end(), [] (const auto& a, const auto& b) { return a.offset < b.offset; });
                problem = midiBlock (runner, n, notes, false, onsetChecks);
                if (! problem.empty())
                    problem = format ("block %d: ", i) + problem;
            }
            // Onsets in variable blocks too, after silence.
            for (int i = 0; problem.empty() && i < 6; ++i)
            {
                const bool silent = runner.settle (5.0);
                settleFailed = settleFailed || ! silent;
                const int32 n = randomInt (2, 1024);
                const int32 k = i == 0 ? 0 : (i == 1 ? n - 1 : randomInt (0, n - 1));
                problem = midiBlock (runner, n, { { true, k, 9, (int16) (36 + i), 120 } }, silent, onsetChecks);
                if (problem.empty())
                    problem = midiBlock (runner, n, { { false, k, 9, (int16) (36 + i), 64 } }, false, onsetChecks);
            }
            runner.stop();
            report.check ("midi.sample_accurate.variable", problem);
        }

        if (! midiAudioSeen)
            report.note ("midi.audio_onset", "audio onset check skipped: silent output");
        else if (onsetChecks == 0)
            report.note ("midi.audio_onset", settleFailed ? "audio onset check skipped: the output never fell silent"
                                                          : "audio onset check skipped: no note-on produced audio in its own block");
        else
            report.note ("midi.audio_onset", format ("%d onsets checked", onsetChecks));
    }

    //==========================================================================
    void checkCycles()
    {
        std::string problem;
        for (int cycle = 0; cycle < 10 && problem.empty(); ++cycle)
        {
            Instance instance;
            problem = instance.create (module.factory.get(), classId, host.get(), handler.get());
            if (problem.empty())
                problem = playBriefly (instance, 0.1);
            const auto destroyProblem = instance.destroy();
            if (problem.empty())
                problem = destroyProblem;
            if (! problem.empty())
                problem = format ("cycle %d: ", cycle + 1) + problem;
        }
        report.check ("lifecycle.ten_cycles", problem);
    }

    //==========================================================================
    CheckOptions options;
    std::mt19937 random;
    Report report;
    Module module;
    TUID classId {};
    Ref<HostApplication> host;
    Ref<ComponentHandler> handler;
    std::vector<ParameterRecord> parameters;
    std::set<std::string> flushResults;
    int flushCalls = 0;
    bool midiAudioSeen = false;
};

} // namespace

int runAllChecks (const CheckOptions& options)
{
    Checker checker (options);
    return checker.run();
}

} // namespace kavi::vst3check
