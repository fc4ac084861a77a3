#include "kavi_CUBELS_controllers/scripts/ScriptLoader.h"

#include "kavi_khwd_client/ScriptFiles.h"

namespace kavi
{
namespace IDs = KHWDProtocol::IDs;

namespace
{
void logLoader (const juce::String& text)
{
    juce::Logger::writeToLog ("Script loader: " + text);
}

bool writeScript (const juce::File& target, const juce::String& text)
{
    if (! target.exists() && ! target.create().wasOk())
        return false;

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream stream (temporary.getFile(), 16384);
        if (! stream.openedOk())
            return false;
        const auto* utf8 = text.toRawUTF8();
        if (! stream.write (utf8, text.getNumBytesAsUTF8()))
            return false;
        stream.flush();
        if (stream.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace

juce::String ScriptLoader::withCrLf (const juce::String& source)
{
    return source.replace ("\r\n", "\n").replace ("\r", "\n").replace ("\n", "\r\n");
}

bool ScriptLoader::load (unsigned long long uid, KHWDClient& client, const juce::String& name, const juce::String& source)
{
    if (! ScriptFiles::isKnownName (name))
    {
        logLoader ("\"" + name + "\" is not a device script of this plug-in; not loaded");
        return false;
    }

    const auto file = ScriptFiles::getFile (name);
    if (! writeScript (file, withCrLf (source)))
    {
        logLoader ("could not write " + file.getFullPathName() + "; the unit is not asked to load it");
        return false;
    }

    if (client.activeCubels.contains (uid))
    {
        auto request = KHWDProtocol::getValueTreeWithUid (IDs::configureCubel, uid);
        juce::ValueTree script (IDs::quillet);
        script.setProperty (IDs::file, file.getFullPathName(), nullptr);
        script.setProperty (IDs::saveToFlash, false, nullptr);
        request.appendChild (script, nullptr);
        client.connection.sendValueTreeAsMessage (request);
    }

    auto node = client.getOrCreateConfigNodeForUid (uid);
    auto record = node.getChildWithName (IDs::quillet);
    if (! record.isValid())
    {
        record = juce::ValueTree (IDs::quillet);
        node.appendChild (record, nullptr);
    }
    record.setProperty (IDs::file, file.getFullPathName(), nullptr);
    return true;
}
} // namespace kavi
