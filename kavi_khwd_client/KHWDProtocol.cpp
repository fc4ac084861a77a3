#include "kavi_khwd_client/KHWDProtocol.h"

namespace kavi
{
namespace KHWDProtocol
{
namespace
{
const juce::String& typeStringAt (int value)
{
    static const juce::String strings[] = { IDs::typeUnknown, IDs::typePelloran, IDs::typeLive,
                                            IDs::typeLoop, IDs::typeDeveloper, IDs::typeTouch,
                                            IDs::typeGranvell, IDs::typeTembiKeys, IDs::typePelloranPro };
    return strings[juce::isPositiveAndBelow (value, 9) ? value : 0];
}

const juce::StringArray& scaleOptions()
{
    static const juce::StringArray names { "Major", "Minor", "Harmonic Minor", "Pentatonic Neutral", "Pentatonic Major",
                                           "Pentatonic Minor", "Blues", "Dorian", "Phrygian", "Lydian", "Mixolydian",
                                           "Locrian", "Whole Tone", "Arabic (A)", "Arabic (B)", "Japanese", "Ryukyu",
                                           "8-Tone Spanish", "Chromatic" };
    return names;
}

const juce::StringArray& chordOptions()
{
    static const juce::StringArray names { "Off", "Octave", "Fifth", "Major", "minor", "Sus4", "Sus2", "7th",
                                           "Major7", "minor7", "9th", "minor9", "Diminished", "Augmented", "m7b5" };
    return names;
}

constexpr uint32_t scaleItem = 22, chordItem = 24, choiceType = 4;
} // namespace

Cubel::Type getTypeFromString (const juce::String& typeString)
{
    for (int value = 1; value < 9; ++value)
        if (typeString == typeStringAt (value))
            return static_cast<Cubel::Type> (value);
    return Cubel::Type::unknownType;
}

juce::String getTypeString (Cubel::Type type)
{
    return typeStringAt (static_cast<int> (type));
}

unsigned long long readUid (const juce::ValueTree& tree, unsigned long long defaultUid)
{
    if (! tree.hasProperty (IDs::uid))
        return defaultUid;
    return static_cast<unsigned long long> (static_cast<juce::int64> (tree[IDs::uid]));
}

Info getInfo (const juce::ValueTree& cubel)
{
    Info info;
    info.name = cubel.getProperty (IDs::name, juce::String()).toString();
    info.uid = readUid (cubel);
    if (static_cast<int> (cubel.getProperty (IDs::masterCubel, 0)) == 1)
        info.masterUid = info.uid;
    else
        info.masterUid = static_cast<unsigned long long> (static_cast<juce::int64> (cubel.getProperty (IDs::masterUid, (juce::int64) 0)));
    info.type = cubel.hasProperty (IDs::type) ? getTypeFromString (cubel[IDs::type].toString()) : Cubel::Type::unknownType;
    info.cubelVersion = cubel.getProperty (IDs::cubelVersion, juce::String()).toString();
    if (cubel.hasProperty (IDs::area))
        info.area = juce::Rectangle<int>::fromString (cubel[IDs::area].toString());
    info.rotation = static_cast<int> (cubel.getProperty (IDs::rotation, 0));
    info.isCharging = static_cast<bool> (cubel.getProperty (IDs::isCharging, false));
    return info;
}

ConfigMetaData getConfigItem (const juce::ValueTree& configVariable)
{
    ConfigMetaData item;
    item.index = static_cast<uint32_t> (static_cast<int> (configVariable[IDs::index]));
    const int minimum = configVariable[IDs::minimum];
    const int maximum = configVariable[IDs::maximum];
    item.range = { minimum, juce::jmax (minimum, maximum) };
    item.value = static_cast<int> (configVariable.getProperty (IDs::value, minimum));
    item.isActive = configVariable[IDs::isActive];
    item.name = configVariable[IDs::name].toString();
    item.type = static_cast<uint32_t> (static_cast<int> (configVariable[IDs::type]));
    item.group = configVariable[IDs::group].toString();

    for (auto option : configVariable)
    {
        if (! option.hasType (IDs::option))
            continue;
        const int slot = option[IDs::index];
        if (juce::isPositiveAndBelow (slot, (int) item.optionNames.size()))
            item.optionNames[(size_t) slot] = option[IDs::optionText].toString();
        else
            DBG ("KHWD: option index " << slot << " of config item " << (int) item.index << " ignored");
    }

    if (item.index == scaleItem || item.index == chordItem)
    {
        item.type = choiceType;
        item.optionList = item.index == scaleItem ? scaleOptions() : chordOptions();
    }
    return item;
}

std::vector<ConfigMetaData> getConfigMetaData (const juce::ValueTree& configNode)
{
    std::vector<ConfigMetaData> items;
    for (auto child : configNode)
        if (child.hasType (IDs::configVariable))
            items.push_back (getConfigItem (child));
    return items;
}

CubelSurface::Touch getTouch (const juce::ValueTree& message)
{
    CubelSurface::Touch touch;
    touch.index = message[IDs::index];
    touch.x = message[IDs::x];
    touch.xVelocity = message[IDs::xVelocity];
    touch.y = message[IDs::y];
    touch.yVelocity = message[IDs::yVelocity];
    touch.z = message[IDs::z];
    touch.zVelocity = message[IDs::zVelocity];
    touch.eventTimestamp = message[IDs::timestamp];
    touch.isTouchStart = message.getProperty (IDs::touchStart, false);
    touch.isTouchEnd = message.getProperty (IDs::touchEnd, false);
    touch.cubelUID = readUid (message);
    touch.startX = message[IDs::startX];
    touch.startY = message[IDs::startY];
    return touch;
}

ControlCubelEvent getControlEvent (const juce::ValueTree& message)
{
    ControlCubelEvent event;
    event.uid = readUid (message);
    event.type = message.getProperty (IDs::type, 0);
    event.timestamp = message.getProperty (IDs::timestamp, 0);
    event.name = message.getProperty (IDs::name, juce::String()).toString();
    event.pressed = message.getProperty (IDs::pressed, false);
    event.x = static_cast<float> (static_cast<double> (message.getProperty (IDs::x, 0.0)));
    event.y = static_cast<float> (static_cast<double> (message.getProperty (IDs::y, 0.0)));
    return event;
}

Cubel::ProgramEventMessage getProgramEvent (const juce::ValueTree& message)
{
    Cubel::ProgramEventMessage event;
    event.values = { static_cast<int32_t> (static_cast<int> (message.getProperty (IDs::eventValue1, -1))),
                     static_cast<int32_t> (static_cast<int> (message.getProperty (IDs::eventValue2, -1))),
                     static_cast<int32_t> (static_cast<int> (message.getProperty (IDs::eventValue3, -1))) };
    return event;
}

juce::ValueTree getValueTreeWithUid (juce::Identifier type, unsigned long long uid)
{
    juce::ValueTree tree (type);
    tree.setProperty (IDs::uid, static_cast<juce::int64> (uid), nullptr);
    return tree;
}

juce::MemoryBlock encodeFrame (const juce::ValueTree& message)
{
    juce::MemoryOutputStream payload;
    message.writeToStream (payload);

    juce::MemoryOutputStream frame ((size_t) frameHeaderSize + payload.getDataSize());
    frame.writeInt ((int) headerMagic);
    frame.writeInt ((int) payload.getDataSize());
    frame.write (payload.getData(), payload.getDataSize());
    return frame.getMemoryBlock();
}

FrameHeader readFrameHeader (const uint8_t* bytes) noexcept
{
    const auto magic = juce::ByteOrder::littleEndianInt (bytes);
    const auto length = static_cast<int32_t> (juce::ByteOrder::littleEndianInt (bytes + 4));

    if (magic != headerMagic)
        return { FrameHeader::Kind::badMagic, 0 };
    if (length <= 0)
        return { FrameHeader::Kind::empty, 0 };
    if ((uint32_t) length > maxPayloadBytes)
        return { FrameHeader::Kind::tooLong, (uint32_t) length };
    return { FrameHeader::Kind::payload, (uint32_t) length };
}
namespace
{
/** Walks the value-tree stream form without building anything, so that a
    hostile count can neither allocate nor spin. */
class PayloadChecker
{
public:
    PayloadChecker (const uint8_t* d, size_t s) : data (d), size (s) {}

    bool checkTree (int depth)
    {
        if (depth > 64 || ! skipText())
            return false;
        int properties = 0;
        if (! readCount (properties))
            return false;
        for (int i = 0; i < properties; ++i)
        {
            const auto nameStart = position;
            if (! skipText() || position == nameStart + 1) // a property needs a name
                return false;
            int valueSize = 0;
            if (! readCount (valueSize) || ! skip ((size_t) valueSize))
                return false;
        }
        int children = 0;
        if (! readCount (children))
            return false;
        for (int i = 0; i < children; ++i)
            if (! checkTree (depth + 1))
                return false;
        return true;
    }

private:
    size_t remaining() const noexcept { return size - position; }

    bool skip (size_t count)
    {
        if (count > remaining())
            return false;
        position += count;
        return true;
    }

    bool skipText()
    {
        while (position < size)
            if (data[position++] == 0)
                return true;
        return false;
    }

    /** A compressed int that counts items still to come: never negative and
        never more than the bytes left. */
    bool readCount (int& count)
    {
        if (remaining() < 1)
            return false;
        const auto head = data[position++];
        const int numBytes = head & 0x7f;
        if (numBytes > 4 || (size_t) numBytes > remaining())
            return false;
        uint32_t magnitude = 0;
        for (int i = 0; i < numBytes; ++i)
            magnitude |= (uint32_t) data[position++] << (8 * i);
        if ((head & 0x80) != 0 && magnitude != 0)
            return false;
        if (magnitude > remaining())
            return false;
        count = (int) magnitude;
        return true;
    }

    const uint8_t* data;
    size_t size;
    size_t position = 0;
};
} // namespace

juce::ValueTree decodePayload (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};
    PayloadChecker checker (static_cast<const uint8_t*> (data), size);
    if (! checker.checkTree (0))
    {
        juce::Logger::writeToLog ("KHWD: a payload of " + juce::String ((juce::int64) size) + " bytes is not a well-formed tree");
        return {};
    }
    return juce::ValueTree::readFromData (data, size);
}
} // namespace KHWDProtocol

juce::ValueTree getHeapRequest (unsigned long long uid, juce::Identifier heapType, int heapOffset, juce::var value)
{
    auto request = KHWDProtocol::getValueTreeWithUid (KHWDProtocol::IDs::configureCubel, uid);
    juce::ValueTree write (heapType);
    write.setProperty (KHWDProtocol::IDs::heapOffset, heapOffset, nullptr);
    write.setProperty (KHWDProtocol::IDs::value, value, nullptr);
    request.appendChild (write, nullptr);
    return request;
}
} // namespace kavi
