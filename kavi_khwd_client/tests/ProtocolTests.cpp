#include <gtest/gtest.h>

#include "kavi_khwd_client/HeapImage.h"
#include "kavi_khwd_client/KHWDProtocol.h"

using namespace kavi;

namespace
{
void putLittleEndian (uint32_t value, uint8_t* bytes)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = (uint8_t) (value >> (8 * i));
}
} // namespace
namespace IDs = KHWDProtocol::IDs;

namespace
{
juce::ValueTree unit (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    juce::ValueTree tree (IDs::cubel);
    for (const auto& [name, value] : properties)
        tree.setProperty (name, value, nullptr);
    return tree;
}

std::vector<uint8_t> bytesOf (const juce::MemoryBlock& block)
{
    auto* data = static_cast<const uint8_t*> (block.getData());
    return { data, data + block.getSize() };
}
} // namespace

TEST (KHWDProtocol, ReleaseFrameIsByteExact)
{
    const auto frame = KHWDProtocol::encodeFrame (KHWDProtocol::getValueTreeWithUid (IDs::releaseCubel, 1));
    std::vector<uint8_t> expected { 0x2C, 0x9E, 0xB4, 0xF2, 0x1F, 0x00, 0x00, 0x00 };
    for (auto c : juce::String ("ReleaseCubel"))
        expected.push_back ((uint8_t) c);
    expected.insert (expected.end(), { 0x00, 0x01, 0x01, 'u', 'i', 'd', 0x00, 0x01, 0x09, 0x06, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x00 });
    EXPECT_EQ (bytesOf (frame), expected);
    EXPECT_EQ (frame.getSize(), 39u);

    // And the reader's view of it.
    const auto header = KHWDProtocol::readFrameHeader (static_cast<const uint8_t*> (frame.getData()));
    EXPECT_EQ (header.kind, KHWDProtocol::FrameHeader::Kind::payload);
    const auto decoded = KHWDProtocol::decodePayload (static_cast<const char*> (frame.getData()) + 8, header.length);
    EXPECT_TRUE (decoded.isEquivalentTo (KHWDProtocol::getValueTreeWithUid (IDs::releaseCubel, 1)));
    EXPECT_TRUE (decoded[IDs::uid].isInt64());
}

TEST (KHWDProtocol, FrameHeadersAreClassified)
{
    using Kind = KHWDProtocol::FrameHeader::Kind;
    const struct { uint32_t magic, length; Kind kind; } cases[] = {
        { 0xF2B49E2Cu, 31, Kind::payload },
        { 0xF2B49E2Cu, KHWDProtocol::maxPayloadBytes, Kind::payload },
        { 0xF2B49E2Du, 31, Kind::badMagic },
        { 0xF2B49E2Cu, 0, Kind::empty },
        { 0xF2B49E2Cu, 0x80000001u, Kind::empty }, // top bit set
        { 0xF2B49E2Cu, KHWDProtocol::maxPayloadBytes + 1, Kind::tooLong },
        { 0xF2B49E2Cu, 0x7fffffffu, Kind::tooLong },
    };
    for (const auto& c : cases)
    {
        uint8_t bytes[8];
        putLittleEndian (c.magic, bytes);
        putLittleEndian (c.length, bytes + 4);
        EXPECT_EQ (KHWDProtocol::readFrameHeader (bytes).kind, c.kind) << std::hex << c.magic << " " << c.length;
    }
}

TEST (KHWDProtocol, MalformedPayloadsGiveInvalidTreesWithoutDecoding)
{
    juce::ValueTree message ("Devices");
    message.appendChild (unit ({ { "uid", (juce::int64) 5 }, { "type", "pelloran" } }), nullptr);
    juce::MemoryOutputStream good;
    message.writeToStream (good);
    EXPECT_TRUE (KHWDProtocol::decodePayload (good.getData(), good.getDataSize()).isEquivalentTo (message));

    // "T", no properties, then a child count of 2^31 - 1 that would make the
    // framework reserve gigabytes.
    const uint8_t hugeChildren[] = { 'T', 0, 0, 4, 0xff, 0xff, 0xff, 0x7f };
    const uint8_t hugeValue[] = { 'T', 0, 1, 'p', 0, 4, 0xff, 0xff, 0xff, 0x7f, 1 };
    const uint8_t noEnd[] = { 'T', 'T', 'T' };
    const uint8_t emptyName[] = { 'T', 0, 1, 0, 1, 3, 0 };
    const uint8_t negativeCount[] = { 'T', 0, 0x81, 1, 0 };
    const struct { const uint8_t* data; size_t size; } cases[] = {
        { hugeChildren, sizeof (hugeChildren) }, { hugeValue, sizeof (hugeValue) }, { noEnd, sizeof (noEnd) },
        { emptyName, sizeof (emptyName) },       { negativeCount, sizeof (negativeCount) },
        { static_cast<const uint8_t*> (good.getData()), good.getDataSize() - 1 }, // truncated
    };
    for (const auto& c : cases)
        EXPECT_FALSE (KHWDProtocol::decodePayload (c.data, c.size).isValid()) << c.size;
}

TEST (KHWDProtocol, UnitRecordsReadWithDefaults)
{
    auto master = KHWDProtocol::getInfo (unit ({ { "uid", (juce::int64) 77 }, { "masterCubel", true }, { "masterUid", 3 },
                                                 { "type", "granvell" }, { "name", "keys" }, { "cubelVersion", "1.2" },
                                                 { "area", "1 2 3 4" }, { "rotation", 90 }, { "isCharging", true } }));
    EXPECT_EQ (master.uid, 77u);
    EXPECT_EQ (master.masterUid, 77u) << "a master names itself";
    EXPECT_EQ (master.type, Cubel::Type::granvell);
    EXPECT_EQ (master.name, "keys");
    EXPECT_EQ (master.cubelVersion, "1.2");
    EXPECT_EQ (master.area, juce::Rectangle<int> (1, 2, 3, 4));
    EXPECT_EQ (master.rotation, 90);
    EXPECT_TRUE (master.isCharging);

    auto member = KHWDProtocol::getInfo (unit ({ { "uid", 8.0 }, { "masterUid", (juce::int64) 77 }, { "type", "Pelloran" }, { "area", "5,6" } }));
    EXPECT_EQ (member.uid, 8u) << "any numeric form is accepted";
    EXPECT_EQ (member.masterUid, 77u);
    EXPECT_EQ (member.type, Cubel::Type::unknownType) << "type strings are case-sensitive";
    EXPECT_EQ (member.area, juce::Rectangle<int> (5, 6, 0, 0));

    const auto bare = KHWDProtocol::getInfo (juce::ValueTree (IDs::cubel));
    EXPECT_EQ (bare.uid, 0u);
    EXPECT_EQ (bare.type, Cubel::Type::unknownType);
    EXPECT_TRUE (bare.area.isEmpty());

    for (int t = 0; t < 9; ++t)
        EXPECT_EQ (KHWDProtocol::getTypeFromString (KHWDProtocol::getTypeString ((Cubel::Type) t)), (Cubel::Type) t);
    EXPECT_EQ (KHWDProtocol::getTypeString ((Cubel::Type) 9), "unknown");
}

TEST (KHWDProtocol, ConfigItemsReadRangesValuesAndOptions)
{
    juce::ValueTree noValue (IDs::configVariable);
    noValue.setProperty (IDs::index, 4, nullptr).setProperty (IDs::minimum, 3, nullptr).setProperty (IDs::maximum, 9, nullptr);
    EXPECT_EQ (KHWDProtocol::getConfigItem (noValue).value, 3);

    juce::ValueTree inverted (IDs::configVariable);
    inverted.setProperty (IDs::minimum, 10, nullptr).setProperty (IDs::maximum, 5, nullptr).setProperty (IDs::value, 2.7, nullptr);
    const auto invertedItem = KHWDProtocol::getConfigItem (inverted);
    EXPECT_EQ (invertedItem.range, juce::Range<int> (10, 10));
    EXPECT_EQ (invertedItem.value, 2);

    juce::ValueTree scale (IDs::configVariable);
    scale.setProperty (IDs::index, 22, nullptr).setProperty (IDs::type, 0, nullptr).setProperty (IDs::name, "Scale", nullptr);
    for (auto [slot, text] : { std::pair<int, const char*> { 0, "a" }, { 15, "b" }, { 0, "c" }, { 16, "lost" }, { -1, "lost" } })
    {
        juce::ValueTree option (IDs::option);
        option.setProperty (IDs::index, slot, nullptr).setProperty (IDs::optionText, text, nullptr);
        scale.appendChild (option, nullptr);
    }
    const auto scaleItem = KHWDProtocol::getConfigItem (scale);
    EXPECT_EQ (scaleItem.type, 4u);
    ASSERT_EQ (scaleItem.optionList.size(), 19);
    EXPECT_EQ (scaleItem.optionList[0], "Major");
    EXPECT_EQ (scaleItem.optionList[18], "Chromatic");
    EXPECT_EQ (scaleItem.optionNames[0], "c") << "a later option overwrites an earlier one";
    EXPECT_EQ (scaleItem.optionNames[15], "b");

    juce::ValueTree chord (IDs::configVariable);
    chord.setProperty (IDs::index, 24, nullptr);
    const auto chordItem = KHWDProtocol::getConfigItem (chord);
    ASSERT_EQ (chordItem.optionList.size(), 15);
    EXPECT_EQ (chordItem.optionList[4], "minor");
    EXPECT_TRUE (KHWDProtocol::getConfigItem (noValue).optionList.isEmpty());

    juce::ValueTree node (IDs::configureCubel);
    node.appendChild (noValue.createCopy(), nullptr);
    node.appendChild (juce::ValueTree (IDs::quillet), nullptr);
    node.appendChild (chord.createCopy(), nullptr);
    const auto items = KHWDProtocol::getConfigMetaData (node);
    ASSERT_EQ (items.size(), 2u);
    EXPECT_EQ (items[1].index, 24u);
    EXPECT_TRUE (KHWDProtocol::getConfigMetaData ({}).empty());
}

TEST (KHWDProtocol, HeapRequestsCarryTheirValuesUnchanged)
{
    const auto bits = getHeapRequest (9, IDs::heapBits, 128, (juce::int64) 0xFFFFFFFFu);
    EXPECT_EQ (bits.getType(), IDs::configureCubel);
    EXPECT_EQ ((juce::int64) bits[IDs::uid], 9);
    const auto write = bits.getChild (0);
    EXPECT_EQ (write.getType(), IDs::heapBits);
    EXPECT_EQ (write.getPropertyName (0), IDs::heapOffset);
    EXPECT_EQ (write.getPropertyName (1), IDs::value);
    EXPECT_TRUE (write[IDs::value].isInt64());
    EXPECT_EQ ((juce::int64) write[IDs::value], 4294967295LL);

    // The heap image of a unit reads them back as the script does.
    HeapImage heap (32);
    auto bitsWrite = write.createCopy();
    bitsWrite.setProperty (IDs::heapOffset, 4, nullptr).setProperty (IDs::value, (juce::int64) 0x2d, nullptr).setProperty (IDs::numBits, 6, nullptr);
    EXPECT_TRUE (heap.apply (bitsWrite));
    EXPECT_EQ (heap.getHeapBits (4, 6), 0x2du);
    EXPECT_EQ (heap.getHeapByte (0), (0x2d << 4) & 0xff);
    EXPECT_EQ (heap.getHeapByte (1), 0x2d >> 4);
    EXPECT_TRUE (heap.apply (getHeapRequest (9, IDs::heapInt, 8, -2).getChild (0)));
    EXPECT_EQ (heap.getHeapInt (8), -2);
    EXPECT_EQ (heap.getHeapByte (8), 0xfe);
    EXPECT_TRUE (heap.apply (getHeapRequest (9, IDs::heapByte, 31, 200).getChild (0)));
    EXPECT_EQ (heap.getHeapByte (31), 200);
    EXPECT_TRUE (heap.apply (getHeapRequest (9, IDs::heapInt, 30, -1).getChild (0))) << "the part outside the heap is dropped";
    EXPECT_EQ (heap.getSize(), 32);
    EXPECT_FALSE (heap.apply (juce::ValueTree (IDs::programEvent)));
}
