#include "kavi_sound_library/SoundLibrary.h"

#include <algorithm>

namespace kavi
{
namespace
{
/** The de-duplication order: name (natural, ignoring case) ascending, uid
    descending, location ascending, soundpack id descending. */
struct OrderedPreset
{
    explicit OrderedPreset (const Preset& p) : name (p.name), uid (p.uid), location (p.location), soundpackId (p.soundpackId) {}

    bool operator< (const OrderedPreset& other) const noexcept
    {
        if (const auto byName = name.compareNatural (other.name, false); byName != 0)
            return byName < 0;
        if (const auto byUid = uid.compare (other.uid); byUid != 0)
            return byUid > 0;
        if (location != other.location)
            return location < other.location;
        return soundpackId.compare (other.soundpackId) > 0;
    }

    const juce::String& name;
    const juce::String& uid;
    int location;
    const juce::String& soundpackId;
};

bool isDuplicate (const Preset& kept, const Preset& candidate)
{
    return kept.name.compareNatural (candidate.name, false) == 0
           && (kept.uid.isEmpty() || candidate.uid.isEmpty() || kept.uid == candidate.uid);
}

/** Sorts into the de-duplication order and keeps, of every run of
    duplicates, the preset that sorts first. */
void sortAndRemoveDuplicates (std::vector<Preset>& list)
{
    std::sort (list.begin(), list.end(), [] (const Preset& a, const Preset& b) { return OrderedPreset (a) < OrderedPreset (b); });
    list.erase (std::unique (list.begin(), list.end(), isDuplicate), list.end());
}

/** Keeps a finished thread until it has really ended, then deletes it, so that
    a scan that could not be stopped in time never outlives its own object. */
void disposeOfThread (std::unique_ptr<SoundLibrary::LoadingThread> thread, int timeoutMs)
{
    if (thread == nullptr)
        return;

    // Never Thread::stopThread with a time limit: it kills a thread that is
    // still running.
    thread->signalThreadShouldExit();
    if (thread->waitForThreadToExit (timeoutMs))
        return;

    juce::Logger::writeToLog ("Sound library: the loading thread did not stop within " + juce::String (timeoutMs)
                              + " ms; it is left to finish on its own");
    std::shared_ptr<SoundLibrary::LoadingThread> orphan (thread.release());

    struct Reaper
    {
        static void check (std::shared_ptr<SoundLibrary::LoadingThread> t)
        {
            if (! t->isThreadRunning())
                return; // the last reference goes with this call
            juce::Timer::callAfterDelay (100, [t] { check (t); });
        }
    };
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        Reaper::check (std::move (orphan));
    else
        new std::shared_ptr<SoundLibrary::LoadingThread> (std::move (orphan)); // no message loop left: never deleted
}
} // namespace

//==============================================================================
SoundLibrary::SoundLibrary() : favourites() {}

SoundLibrary::SoundLibrary (const juce::File& favouritesFile) : favourites (favouritesFile) {}

SoundLibrary::~SoundLibrary()
{
    if (loadingThread != nullptr)
        loadingThread->signalThreadShouldExit();

    auto thread = std::move (loadingThread);
    if (thread != nullptr)
        thread->waitForThreadToExit (stopTimeoutMs);

    masterReference.clear();
    disposeOfThread (std::move (thread), 0);
}

void SoundLibrary::setLocations (std::vector<PluginType> types, Locations newLocations, const juce::File& collectionDirectory)
{
    const juce::ScopedLock sl (lock);
    std::sort (types.begin(), types.end());
    types.erase (std::unique (types.begin(), types.end()), types.end());
    pluginTypes = std::move (types);
    locations = std::move (newLocations);
    userCollectionDirectory = collectionDirectory;
    if (userCollectionDirectory != juce::File() && ! userCollectionDirectory.isDirectory())
        userCollectionDirectory.createDirectory();
}

bool SoundLibrary::hasLocations() const
{
    const juce::ScopedLock sl (lock);
    return ! pluginTypes.empty() && (! locations.factoryLocations.empty() || ! locations.userLocations.empty());
}

void SoundLibrary::launchLoadingThread()
{
    if (loadingThread != nullptr)
        return;

    const juce::ScopedLock sl (lock);
    juce::WeakReference<SoundLibrary> forResults (this), forFinish (this);

    loadingThread = std::make_unique<LoadingThread> (
        [forResults] (std::vector<PresetCollection> c, std::vector<Preset> p, Progress progressNow) mutable {
            if (auto* library = forResults.get())
                library->installResults (std::move (c), std::move (p), progressNow);
        },
        [forFinish]() mutable {
            if (auto* library = forFinish.get())
                library->loadingThreadFinished();
        },
        locations,
        userCollectionDirectory,
        pluginTypes);
    loadingThread->startThread();
}

bool SoundLibrary::isLoading() const
{
    return loadingThread != nullptr;
}

void SoundLibrary::loadingThreadFinished()
{
    // The thread has posted its last call and is ending.
    disposeOfThread (std::move (loadingThread), stopTimeoutMs);
}

void SoundLibrary::installResults (std::vector<PresetCollection> newCollections, std::vector<Preset> newPresets, Progress newProgress)
{
    progress = newProgress;
    collections = std::move (newCollections);
    presets = std::move (newPresets);

    const auto legacyId = PresetCollection::getLegacyCollection().publicId;
    const auto legacy = std::find_if (collections.begin(), collections.end(),
                                      [&] (const PresetCollection& c) { return c.publicId == legacyId; });
    if (legacy != collections.end())
    {
        std::iter_swap (collections.begin(), legacy);
        std::sort (collections.begin() + 1, collections.end());
    }
    else
    {
        std::sort (collections.begin(), collections.end());
    }

    sortAndRemoveDuplicates (presets);
    rebuildUidIndex();

    listeners.call ([] (Listener& l) { l.soundLibraryChanged(); });
    listeners.call ([] (Listener& l) { l.userCollectionLibraryChanged(); });
    listeners.call ([] (Listener& l) { l.soundLibraryFinishedLoading(); });
}

void SoundLibrary::rebuildUidIndex()
{
    uidIndex.clear();
    uidIndex.reserve (presets.size());
    for (size_t i = 0; i < presets.size(); ++i)
        uidIndex.emplace (presets[i].uid.toLowerCase(), i); // keeps the first
}

Preset SoundLibrary::getPresetWithUid (const juce::String& uid) const
{
    const auto found = uidIndex.find (uid.toLowerCase());
    if (found == uidIndex.end())
        return {};
    return presets[found->second];
}

std::vector<Preset> SoundLibrary::getPresetsForPluginType (PluginType type) const
{
    std::vector<Preset> result;
    std::copy_if (presets.begin(), presets.end(), std::back_inserter (result), [type] (const Preset& p) { return p.type == type; });
    return result;
}

void SoundLibrary::addListener (Listener* listener)
{
    jassert (listener != nullptr);
    if (listener == nullptr)
        return;
    listeners.add (listener);
    listener->soundLibraryChanged();
}

void SoundLibrary::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

//==============================================================================
class SoundLibraryTest : public juce::UnitTest
{
public:
    SoundLibraryTest() : juce::UnitTest ("sortAndRemoveDuplicates", "Sound Library") {}
    ~SoundLibraryTest() override = default;

    void runTest() override
    {
        const auto withUid = [] (const juce::String& uid, int location = 0, const juce::String& pack = {}) {
            Preset p (uid, "Some Preset");
            p.location = location;
            p.soundpackId = pack;
            return p;
        };
        const auto dedup = [] (std::vector<Preset> list) {
            sortAndRemoveDuplicates (list);
            return list;
        };
        const auto check = [this, &dedup] (std::vector<Preset> input, const std::vector<Preset>& expected) {
            expect (checkEqual (dedup (std::move (input)), expected), {});
        };

        beginTest ("Empty lists are unchanged");
        expect (dedup ({}).empty(), {});

        beginTest ("Presets with matching names and no UIDs are deduplicated");
        {
            const auto p = withUid ({});
            check ({ p, p }, { p });
            check ({ p, p, p, p }, { p });
        }

        beginTest ("Presets with matching names and different UIDs are not deduplicated");
        {
            const auto a = withUid ("abcd"), b = withUid ("efgh");
            check ({ a, b }, { b, a });
            check ({ b, a }, { b, a });
        }

        beginTest ("A preset with no UID whose name matches another preset with a UID is removed");
        {
            const auto n = withUid ({}), u = withUid ("efgh");
            check ({ n, u }, { u });
            check ({ u, n }, { u });
            check ({ u, n, n, u, u, n }, { u });
        }

        beginTest ("Two otherwise identical presets from different locations will preserve the factory version");
        {
            const auto f = withUid ("abcd", 0, "uid"), g = withUid ("abcd", 1, "uid");
            check ({ f, g }, { f });
            check ({ g, f }, { f });
            check ({ g, f, f, g, g, f }, { f });
        }

        beginTest ("Two otherwise identical presets with/without collections will preserve the version in a collection");
        {
            const auto m = withUid ("abcd", 0, "uid"), l = withUid ("abcd", 0, {});
            check ({ m, l }, { m });
            check ({ l, m }, { m });
            check ({ l, m, m, l, l, m }, { m });
        }

        beginTest ("Two otherwise identical presets, one in a factory location outside a collection, and one in a collection in a user location, will preserve the factory version");
        {
            const auto x = withUid ("abcd", 0, {}), y = withUid ("abcd", 1, "uid");
            check ({ x, y }, { x });
            check ({ y, x }, { x });
            check ({ y, x, x, y, y, x }, { x });
        }
    }

private:
    static bool checkEqual (const std::vector<Preset>& actual, const std::vector<Preset>& expected)
    {
        if (actual.size() != expected.size())
            return false;
        for (size_t i = 0; i < actual.size(); ++i)
        {
            const auto& a = actual[i];
            const auto& e = expected[i];
            if (a.name.compareNatural (e.name) != 0)
                return false;
            if (! (a.uid == e.uid || a.uid.isEmpty() || e.uid.isEmpty()))
                return false;
            if (a.location != e.location)
                return false;
            if (! (a.soundpackId == e.soundpackId || a.soundpackId.isEmpty() || e.soundpackId.isEmpty()))
                return false;
        }
        return true;
    }
};

static SoundLibraryTest soundLibraryTest;
} // namespace kavi
