#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "kavi_internal_plugins/tests/MessagePump.h"
#include "kavi_internal_plugins/PluginTypes.h"
#include "kavi_nexlo_api/Analytics.h"
#include "kavi_sound_library/PresetLocations.h"
#include "kavi_sound_library/SoundLibrary.h"
#include "kavi_sound_library/PresetListDataSource.h"
#include "tests/support/TestEnvironment.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kavi::browsertest
{
/** Events logged through the analytics facade, kept in order. */
class RecordingAnalytics : public Analytics
{
public:
    struct Event
    {
        juce::String name;
        juce::StringPairArray parameters;
        juce::StringArray parameterNames;
    };

    RecordingAnalytics() : Analytics ("Browser Tests", "1.0") {}

    void logEvent (const juce::String& name, const std::vector<AnalyticsImpl::NameValuePair>& params, std::vector<AnalyticsEndpointID>) override
    {
        Event e { name, {}, {} };
        for (auto& p : params)
        {
            e.parameters.set (p.name, p.value.text);
            e.parameterNames.add (p.name);
        }
        events.push_back (e);
    }

    int count (const juce::String& name) const
    {
        return (int) std::count_if (events.begin(), events.end(), [&name] (const Event& e) { return e.name == name; });
    }

    const Event* last (const juce::String& name) const
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->name == name)
                return &*it;
        return nullptr;
    }

    std::vector<Event> events;
};

/** A 32-digit uid ending in the given number. */
inline juce::String uid (int n) { return juce::String::toHexString (n).paddedLeft ('0', 32); }

/** Preset files in a folder under the test's HOME, loaded by a real sound library. */
struct FixtureLibrary
{
    explicit FixtureLibrary (const juce::String& name)
        : root (test::makeScratchFolder (name)), library (root.getChildFile ("favourites.xml"))
    {
    }

    juce::File part (const juce::String& fileName, int id, const juce::String& partName, const juce::String& tags, const juce::String& description = {})
    {
        return write ("factory/Parts/" + fileName + ".Ombrelith_single",
                      "<part uuid=\"" + uid (id) + "\" name=\"" + partName + "\" range=\"36,36\" tags=\"" + tags + "\" description=\""
                          + description + "\"/>");
    }

    juce::File kit (const juce::String& fileName, int id, const juce::String& description = {}, const juce::String& folder = "factory/Kits/")
    {
        return write (folder + fileName + ".Ombrelith", "<kit uuid=\"" + uid (id) + "\" description=\"" + description + "\"/>");
    }

    juce::File write (const juce::String& relativePath, const juce::String& text)
    {
        const auto file = root.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        return file;
    }

    /** The standard drum-part fixture. */
    void writeParts()
    {
        part ("kick", 1, "Deep Kick", "Kick,Acoustic", "A deep kick");
        part ("snare", 2, "Crack Snare", "Snare,Analog");
        part ("hat", 3, "Tight Hat", "Hi Hat,Digital,2D");
        part ("tom", 4, "Floor Tom", "Tom,Acoustic");
        part ("perc", 5, "Shaker", "Perc,Electric");
    }

    void setLocations() { library.setLocations ({ PluginType::Ombrelith }, { { root.getChildFile ("factory") }, { root.getChildFile ("user") } }, root.getChildFile ("collections")); }

    /** Scans the folders and waits until the library has loaded. */
    bool load()
    {
        setLocations();
        library.launchLoadingThread();
        return test::pumpUntil ([this] { return ! library.isLoading(); }, 10000);
    }

    juce::File root;
    SoundLibrary library;
};

/** The part list of the browser card: drum parts only. */
struct PartSource
{
    explicit PartSource (SoundLibrary& library, PresetList::DataSource::GroupType type = PresetList::DataSource::GroupType::simpleList)
        : source (library, { PluginType::Ombrelith }, type)
    {
        source.setDrumPresetKind ({ PresetList::Filters::DrumPresetKind::part });
        settle();
    }

    static void settle() { test::pumpFor (30); }

    juce::StringArray names() const
    {
        juce::StringArray result;
        for (auto& g : source.getData().groups)
            for (auto& item : g.items)
                result.add (item.preset.name);
        return result;
    }

    PresetList::DataSource source;
};

/** A mouse release on the target after a press at its centre, moved by the
    given distance. Tests hand it to the handlers in the framework's order:
    the component's own listeners first, then those of its parents. */
inline juce::MouseEvent mouseUpOn (juce::Component& target, juce::Point<float> moveBy = {})
{
    const auto centre = target.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre + moveBy, juce::ModifierKeys(),
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now, centre, now, 1, false);
}

/** Presses and releases a button the way a click does (toggling it when it toggles). */
inline void pressButton (juce::Button& button)
{
    const auto e = mouseUpOn (button);
    auto& component = static_cast<juce::Component&> (button);
    component.mouseDown (e);
    component.mouseUp (e);
}
} // namespace kavi::browsertest
