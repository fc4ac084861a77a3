#pragma once

// Everything that travels on the link to the hardware-driver service: the
// frame layout, the names of message types and properties, the records the
// plug-in derives from received messages and the builders of outgoing trees.

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kavi
{
//==============================================================================
namespace Cubel
{
/** The device types of the maker's controller units. Each value carries two
    spellings: the service's type string and the name the processor core uses. */
enum class Type : int
{
    unknownType = 0,
    unknown = 0,
    pelloran = 1,
    pelloranCubel = 1,
    liveCubel = 2,
    loopCubel = 3,
    developer = 4,
    developerControlCubel = 4,
    touchCubel = 5,
    granvell = 6,
    granvellCubel = 6,
    brisant = 7,
    tembiKeysCubel = 7,
    pelloranPro = 8,
    pelloranProCubel = 8
};

/** An event that a unit's running script sent, or one sent to it. */
struct ProgramEventMessage
{
    std::array<int32_t, 3> values { -1, -1, -1 };
};

/** One configuration item of a unit. */
struct ConfigMetaData
{
    uint32_t index = 0;
    int32_t value = 0;
    juce::Range<int> range;
    bool isActive = false;
    juce::String name;
    uint32_t type = 0;
    std::array<juce::String, 16> optionNames;
    juce::String group;
};
} // namespace Cubel

namespace CubelSurface
{
/** One touch event of a unit's surface: x and y run from 0 to 2 over the 15
    by 15 lights, z is the pressure from 0 to 1. */
struct Touch
{
    int index = 0;
    float x = 0.0f, xVelocity = 0.0f, y = 0.0f, yVelocity = 0.0f, z = 0.0f, zVelocity = 0.0f;
    int32_t eventTimestamp = 0;
    bool isTouchStart = false;
    bool isTouchEnd = false;
    unsigned long long cubelUID = 0;
    float startX = 0.0f, startY = 0.0f;
};
} // namespace CubelSurface

/** One configuration item as the client hands it on, with the option names of
    the two choice items (scale and chord). */
struct ConfigMetaData : Cubel::ConfigMetaData
{
    juce::StringArray optionList;
};

//==============================================================================
namespace KHWDProtocol
{
/** The service listens on the loopback host only. */
inline const juce::String host { "127.0.0.1" };
constexpr int port = 12910;
/** First word of every frame, little-endian on the wire (2C 9E B4 F2). */
constexpr uint32_t headerMagic = 0xF2B49E2Cu;
constexpr int frameHeaderSize = 8;
/** The reader refuses a payload longer than this without allocating it: the
    service's messages are a few hundred bytes, a full unit list a few kB. */
constexpr uint32_t maxPayloadBytes = 1u << 20;
/** The reader takes a payload in pieces of at most this many bytes. */
constexpr int readChunkBytes = 65536;

namespace IDs
{
// Message and record types
inline const juce::Identifier driverHeader { "KaviHardwareDriver" };
inline const juce::Identifier devices { "Devices" };
inline const juce::Identifier devicesAdded { "DevicesAdded" };
inline const juce::Identifier devicesRemoved { "DevicesRemoved" };
inline const juce::Identifier devicesUpdated { "DevicesUpdated" };
inline const juce::Identifier activate { "Activate" };
inline const juce::Identifier deactivate { "Deactivate" };
inline const juce::Identifier denied { "Denied" };
inline const juce::Identifier requestCubel { "RequestCubel" };
inline const juce::Identifier releaseCubel { "ReleaseCubel" };
inline const juce::Identifier configureCubel { "ConfigureCubel" };
inline const juce::Identifier factoryReset { "FactoryReset" };
inline const juce::Identifier powerCycle { "PowerCycle" };
inline const juce::Identifier batteryStatus { "Battery" };
inline const juce::Identifier fullConfig { "FullConfig" };
inline const juce::Identifier quillet { "Quillet" };
inline const juce::Identifier scriptLoaded { "ScriptLoaded" };
inline const juce::Identifier scriptCompilation { "ScriptCompilation" };
inline const juce::Identifier resetToDefaultProgram { "ResetToDefaultProgram" };
inline const juce::Identifier cubel { "Cubel" };
inline const juce::Identifier cubelsClient { "CubelsClient" };
inline const juce::Identifier touch { "Touch" };
inline const juce::Identifier controlButton { "ControlButton" };
inline const juce::Identifier configVariable { "ConfigVariable" };
inline const juce::Identifier option { "option" };
inline const juce::Identifier heapInt { "HeapInt" };
inline const juce::Identifier heapByte { "HeapByte" };
inline const juce::Identifier heapBits { "HeapBits" };
inline const juce::Identifier heapBytes { "HeapBytes" };
inline const juce::Identifier programEvent { "ProgramEvent" };

// Property names
inline const juce::Identifier uid { "uid" };
inline const juce::Identifier index { "index" };
inline const juce::Identifier description { "description" };
inline const juce::Identifier name { "name" };
inline const juce::Identifier type { "type" };
inline const juce::Identifier locked { "locked" };
inline const juce::Identifier thisClientHasOwned { "thisClienthasOwned" };
inline const juce::Identifier driverVersion { "driverVersion" };
inline const juce::Identifier error { "error" };
inline const juce::Identifier enable { "enable" };
inline const juce::Identifier file { "file" };
inline const juce::Identifier source { "source" };
inline const juce::Identifier saveToFlash { "saveToFlash" };
inline const juce::Identifier serial { "serial" };
inline const juce::Identifier cubelVersion { "cubelVersion" };
inline const juce::Identifier width { "width" };
inline const juce::Identifier height { "height" };
inline const juce::Identifier millimeters { "millimeters" };
inline const juce::Identifier memorySize { "memorySize" };
inline const juce::Identifier masterCubel { "masterCubel" };
inline const juce::Identifier masterUid { "masterUid" };
inline const juce::Identifier area { "area" };
inline const juce::Identifier rotation { "rotation" };
inline const juce::Identifier isCharging { "isCharging" };
inline const juce::Identifier connectedViaBluetooth { "connectedViaBluetooth" };
inline const juce::Identifier x { "x" };
inline const juce::Identifier xVelocity { "xVelocity" };
inline const juce::Identifier y { "y" };
inline const juce::Identifier yVelocity { "yVelocity" };
inline const juce::Identifier z { "z" };
inline const juce::Identifier zVelocity { "zVelocity" };
inline const juce::Identifier timestamp { "timestamp" };
inline const juce::Identifier touchStart { "touchStart" };
inline const juce::Identifier touchEnd { "touchEnd" };
inline const juce::Identifier startX { "startX" };
inline const juce::Identifier startY { "startY" };
inline const juce::Identifier pressed { "pressed" };
inline const juce::Identifier value { "value" };
inline const juce::Identifier minimum { "minimum" };
inline const juce::Identifier maximum { "maximum" };
inline const juce::Identifier isActive { "isActive" };
inline const juce::Identifier options { "options" };
inline const juce::Identifier optionText { "optionText" };
inline const juce::Identifier group { "group" };
inline const juce::Identifier heapOffset { "heapOffset" };
inline const juce::Identifier numBits { "numBits" };
inline const juce::Identifier eventValue1 { "eventValue1" };
inline const juce::Identifier eventValue2 { "eventValue2" };
inline const juce::Identifier eventValue3 { "eventValue3" };
inline const juce::Identifier bootFirmware { "bootFirmware" };
inline const juce::Identifier mainFirmware { "mainFirmware" };
inline const juce::Identifier ucFirmware { "ucFirmware" };
inline const juce::Identifier btFirmware { "btFirmware" };
inline const juce::Identifier battery { "battery" };

// Keyboard model names
inline const juce::Identifier drevo { "Drevo" };
inline const juce::Identifier granvellProp { "granvell" };
inline const juce::Identifier drevo25 { "Drevo25" };
inline const juce::Identifier drevo49 { "Drevo49" };
inline const juce::Identifier mazur { "Mazur" };

// Device-type strings
inline const juce::String typeUnknown { "unknown" };
inline const juce::String typePelloran { "pelloran" };
inline const juce::String typeLive { "liveCubel" };
inline const juce::String typeLoop { "loopCubel" };
inline const juce::String typeDeveloper { "developer" };
inline const juce::String typeTouch { "touchCubel" };
inline const juce::String typeGranvell { "granvell" };
inline const juce::String typeTembiKeys { "brisant" };
inline const juce::String typePelloranPro { "pelloranPro" };

namespace FirmwareUpdate
{
inline const juce::Identifier preCheck { "FirmwareUpdatePreCheck" };
inline const juce::Identifier update { "FirmwareUpdate" };
inline const juce::Identifier updateFinished { "FirmwareUpdateFinished" };
inline const juce::Identifier progress { "FirmwareUpdateProgress" };
inline const juce::Identifier transferFinalise { "FirmwareUpdateTransferFinalise" };
inline const juce::Identifier stage { "stage" };
inline const juce::Identifier description { "description" };
inline const juce::Identifier file { "file" };
inline const juce::Identifier completion { "completion" };
inline const juce::Identifier overallCompletion { "overallCompletion" };
inline const juce::Identifier silentMode { "silentMode" };
} // namespace FirmwareUpdate

namespace Errors
{
inline const juce::String fileError { "fileError" };
inline const juce::String outOfRangeError { "outOfRangeError" };
inline const juce::String deviceNotFoundError { "deviceNotFoundError" };
inline const juce::String deviceAccessDenied { "deviceAccessDenied" };
inline const juce::String quilletCompilationFailed { "quilletCompilationError" };
inline const juce::String argumentError { "argumentError" };
} // namespace Errors
} // namespace IDs

//==============================================================================
/** One connected unit. */
struct Info
{
    juce::String name;
    unsigned long long uid = 0;
    unsigned long long masterUid = 0;
    Cubel::Type type = Cubel::Type::unknownType;
    juce::String cubelVersion;
    juce::Rectangle<int> area;
    int rotation = 0;
    bool isCharging = false;
};

/** A control button of a unit pressed or released. */
struct ControlCubelEvent
{
    unsigned long long uid = 0;
    int type = 0;
    int timestamp = 0;
    juce::String name;
    bool pressed = false;
    float x = 0.0f;
    float y = 0.0f;
};

/** The device type of a "type" string; exact and case-sensitive. */
Cubel::Type getTypeFromString (const juce::String& typeString);
/** The "type" string of a device type ("unknown" for 0 and values outside the table). */
juce::String getTypeString (Cubel::Type type);

Info getInfo (const juce::ValueTree& cubel);
ConfigMetaData getConfigItem (const juce::ValueTree& configVariable);
/** One record per "ConfigVariable" child, in child order. */
std::vector<ConfigMetaData> getConfigMetaData (const juce::ValueTree& configNode);
CubelSurface::Touch getTouch (const juce::ValueTree& message);
ControlCubelEvent getControlEvent (const juce::ValueTree& message);
Cubel::ProgramEventMessage getProgramEvent (const juce::ValueTree& message);

/** A uid property read as a 64-bit number (any numeric form), or the default. */
unsigned long long readUid (const juce::ValueTree& tree, unsigned long long defaultUid = 0);

/** A new tree of the type with the single property "uid" as a 64-bit integer. */
juce::ValueTree getValueTreeWithUid (juce::Identifier type, unsigned long long uid);

//==============================================================================
/** One message in its frame: header word, payload length, payload. */
juce::MemoryBlock encodeFrame (const juce::ValueTree& message);

/** What the eight header bytes of a frame say. */
struct FrameHeader
{
    enum class Kind
    {
        payload,   ///< a payload of `length` bytes follows
        badMagic,  ///< not a frame header: the eight bytes are dropped
        empty,     ///< length 0 or top bit set: nothing follows
        tooLong    ///< longer than maxPayloadBytes: refused
    };

    Kind kind = Kind::empty;
    uint32_t length = 0;
};

FrameHeader readFrameHeader (const uint8_t* eightBytes) noexcept;

/** The tree of one payload. A payload that is not a well-formed tree (counts
    beyond its size, text without its end, nesting deeper than 64) gives an
    invalid tree without being decoded. */
juce::ValueTree decodePayload (const void* data, size_t size);
} // namespace KHWDProtocol

/** A "ConfigureCubel" tree for the unit holding one heap write. */
juce::ValueTree getHeapRequest (unsigned long long uid, juce::Identifier heapType, int heapOffset, juce::var value);
} // namespace kavi
