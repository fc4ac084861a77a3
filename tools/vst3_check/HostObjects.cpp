#include "tools/vst3_check/HostObjects.h"

#include <algorithm>
#include <cstring>

namespace kavi::vst3check
{

std::string toUtf8 (const Vst::TChar* text, size_t maxLength)
{
    std::string out;
    if (text == nullptr)
        return out;

    for (size_t i = 0; i < maxLength && text[i] != 0; ++i)
    {
        uint32_t c = (uint16_t) text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < maxLength)
        {
            const uint32_t low = (uint16_t) text[i + 1];
            if (low >= 0xDC00 && low <= 0xDFFF)
            {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }

        if (c < 0x80)
            out += (char) c;
        else if (c < 0x800)
        {
            out += (char) (0xC0 | (c >> 6));
            out += (char) (0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            out += (char) (0xE0 | (c >> 12));
            out += (char) (0x80 | ((c >> 6) & 0x3F));
            out += (char) (0x80 | (c & 0x3F));
        }
        else
        {
            out += (char) (0xF0 | (c >> 18));
            out += (char) (0x80 | ((c >> 12) & 0x3F));
            out += (char) (0x80 | ((c >> 6) & 0x3F));
            out += (char) (0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string toUtf16 (const std::string& text)
{
    // The checker only ever converts texts that came from the plug-in (and
    // were made UTF-8 by toUtf8) or plain ASCII names.
    std::u16string out;
    for (size_t i = 0; i < text.size();)
    {
        const auto b = (unsigned char) text[i];
        uint32_t c = b;
        size_t extra = 0;
        if (b >= 0xF0) { c = b & 0x07; extra = 3; }
        else if (b >= 0xE0) { c = b & 0x0F; extra = 2; }
        else if (b >= 0xC0) { c = b & 0x1F; extra = 1; }
        ++i;
        for (size_t k = 0; k < extra && i < text.size(); ++k, ++i)
            c = (c << 6) | ((unsigned char) text[i] & 0x3F);

        if (c >= 0x10000)
        {
            c -= 0x10000;
            out += (char16_t) (0xD800 + (c >> 10));
            out += (char16_t) (0xDC00 + (c & 0x3FF));
        }
        else
            out += (char16_t) c;
    }
    if (out.size() > 127)
        out.resize (127);
    return out;
}

namespace
{
    template <typename Interface, typename Self>
    tresult answerQuery (Self* self, const TUID iid, void** obj)
    {
        if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, Interface::iid))
        {
            self->addRef();
            *obj = static_cast<Interface*> (self);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
}

//==============================================================================
tresult PLUGIN_API AttributeList::queryInterface (const TUID iid, void** obj) { return answerQuery<Vst::IAttributeList> (this, iid, obj); }

tresult PLUGIN_API AttributeList::setInt (AttrID id, int64 value)
{
    if (id == nullptr) return kInvalidArgument;
    ints[id] = value;
    return kResultOk;
}

tresult PLUGIN_API AttributeList::getInt (AttrID id, int64& value)
{
    if (id == nullptr) return kInvalidArgument;
    const auto it = ints.find (id);
    if (it == ints.end()) return kResultFalse;
    value = it->second;
    return kResultOk;
}

tresult PLUGIN_API AttributeList::setFloat (AttrID id, double value)
{
    if (id == nullptr) return kInvalidArgument;
    floats[id] = value;
    return kResultOk;
}

tresult PLUGIN_API AttributeList::getFloat (AttrID id, double& value)
{
    if (id == nullptr) return kInvalidArgument;
    const auto it = floats.find (id);
    if (it == floats.end()) return kResultFalse;
    value = it->second;
    return kResultOk;
}

tresult PLUGIN_API AttributeList::setString (AttrID id, const Vst::TChar* string)
{
    if (id == nullptr || string == nullptr) return kInvalidArgument;
    strings[id] = std::u16string (reinterpret_cast<const char16_t*> (string));
    return kResultOk;
}

tresult PLUGIN_API AttributeList::getString (AttrID id, Vst::TChar* string, uint32 sizeInBytes)
{
    if (id == nullptr || string == nullptr || sizeInBytes < sizeof (Vst::TChar)) return kInvalidArgument;
    const auto it = strings.find (id);
    if (it == strings.end()) return kResultFalse;
    const auto capacity = sizeInBytes / sizeof (Vst::TChar) - 1;
    const auto count = std::min<size_t> (capacity, it->second.size());
    std::memcpy (string, it->second.data(), count * sizeof (Vst::TChar));
    string[count] = 0;
    return kResultOk;
}

tresult PLUGIN_API AttributeList::setBinary (AttrID id, const void* data, uint32 sizeInBytes)
{
    if (id == nullptr || (data == nullptr && sizeInBytes > 0)) return kInvalidArgument;
    const auto* bytes = static_cast<const uint8_t*> (data);
    binaries[id] = std::vector<uint8_t> (bytes, bytes + sizeInBytes);
    return kResultOk;
}

tresult PLUGIN_API AttributeList::getBinary (AttrID id, const void*& data, uint32& sizeInBytes)
{
    if (id == nullptr) return kInvalidArgument;
    const auto it = binaries.find (id);
    if (it == binaries.end()) return kResultFalse;
    data = it->second.data();
    sizeInBytes = (uint32) it->second.size();
    return kResultOk;
}

//==============================================================================
Message::Message() : attributes (makeRef<AttributeList>()) {}

tresult PLUGIN_API Message::queryInterface (const TUID iid, void** obj) { return answerQuery<Vst::IMessage> (this, iid, obj); }

tresult PLUGIN_API HostApplication::queryInterface (const TUID iid, void** obj) { return answerQuery<Vst::IHostApplication> (this, iid, obj); }

tresult PLUGIN_API HostApplication::getName (Vst::String128 name)
{
    const auto text = toUtf16 ("kavi_vst3_check");
    std::memcpy (name, text.c_str(), (text.size() + 1) * sizeof (char16_t));
    return kResultOk;
}

tresult PLUGIN_API HostApplication::createInstance (TUID cid, TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;

    const FUID classId = FUID::fromTUID (cid);
    const FUID interfaceId = FUID::fromTUID (iid);

    if (classId == Vst::IMessage::iid && interfaceId == Vst::IMessage::iid)
    {
        *obj = static_cast<Vst::IMessage*> (new Message());
        return kResultOk;
    }
    if (classId == Vst::IAttributeList::iid && interfaceId == Vst::IAttributeList::iid)
    {
        *obj = static_cast<Vst::IAttributeList*> (new AttributeList());
        return kResultOk;
    }
    return kNoInterface;
}

tresult PLUGIN_API ComponentHandler::queryInterface (const TUID iid, void** obj) { return answerQuery<Vst::IComponentHandler> (this, iid, obj); }

//==============================================================================
tresult PLUGIN_API MemoryStream::queryInterface (const TUID iid, void** obj) { return answerQuery<IBStream> (this, iid, obj); }

tresult PLUGIN_API MemoryStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    if (numBytes < 0 || (buffer == nullptr && numBytes > 0))
        return kInvalidArgument;
    const auto available = (int64) data.size() - position;
    const auto count = (int32) std::max<int64> (0, std::min<int64> (numBytes, available));
    if (count > 0)
        std::memcpy (buffer, data.data() + position, (size_t) count);
    position += count;
    if (numBytesRead != nullptr)
        *numBytesRead = count;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytes < 0 || (buffer == nullptr && numBytes > 0))
        return kInvalidArgument;
    const auto end = (size_t) position + (size_t) numBytes;
    if (end > data.size())
        data.resize (end);
    if (numBytes > 0)
        std::memcpy (data.data() + position, buffer, (size_t) numBytes);
    position = (int64) end;
    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek (int64 pos, int32 mode, int64* result)
{
    int64 target = pos;
    if (mode == kIBSeekCur)
        target = position + pos;
    else if (mode == kIBSeekEnd)
        target = (int64) data.size() + pos;
    else if (mode != kIBSeekSet)
        return kInvalidArgument;

    if (target < 0)
        return kResultFalse;
    position = target;
    if (result != nullptr)
        *result = position;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell (int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;
    *pos = position;
    return kResultOk;
}

//==============================================================================
tresult PLUGIN_API EventList::queryInterface (const TUID iid, void** obj) { return answerQuery<Vst::IEventList> (this, iid, obj); }

tresult PLUGIN_API EventList::getEvent (int32 index, Vst::Event& e)
{
    if (index < 0 || index >= (int32) events.size())
        return kInvalidArgument;
    e = events[(size_t) index];
    return kResultOk;
}

tresult PLUGIN_API EventList::addEvent (Vst::Event& e)
{
    events.push_back (e);
    return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::queryInterface (const TUID iid, void** obj) { return answerQuery<Vst::IParamValueQueue> (this, iid, obj); }

tresult PLUGIN_API ParamValueQueue::getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value)
{
    if (index < 0 || index >= (int32) points.size())
        return kInvalidArgument;
    sampleOffset = points[(size_t) index].first;
    value = points[(size_t) index].second;
    return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index)
{
    // Points stay in time order; a point at the same offset replaces the old one.
    auto it = std::lower_bound (points.begin(), points.end(), sampleOffset,
                                [] (const auto& p, int32 offset) { return p.first < offset; });
    if (it != points.end() && it->first == sampleOffset)
        it->second = value;
    else
        it = points.insert (it, { sampleOffset, value });
    index = (int32) (it - points.begin());
    return kResultOk;
}

tresult PLUGIN_API ParameterChanges::queryInterface (const TUID iid, void** obj) { return answerQuery<Vst::IParameterChanges> (this, iid, obj); }

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData (int32 index)
{
    if (index < 0 || index >= (int32) queues.size())
        return nullptr;
    return queues[(size_t) index].get();
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData (const Vst::ParamID& id, int32& index)
{
    for (size_t i = 0; i < queues.size(); ++i)
    {
        if (queues[i]->getParameterId() == id)
        {
            index = (int32) i;
            return queues[i].get();
        }
    }
    queues.push_back (makeRef<ParamValueQueue> (id));
    index = (int32) queues.size() - 1;
    return queues.back().get();
}

} // namespace kavi::vst3check
