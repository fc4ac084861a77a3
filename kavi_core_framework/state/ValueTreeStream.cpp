#include "kavi_core_framework/state/ValueTreeStream.h"

#include <cstdint>

namespace kavi::ValueTreeStream
{
namespace
{
/** Follows the reads of juce::ValueTree::readFromStream and
    juce::var::readFromStream one for one, over the raw bytes. */
class StreamWalker
{
public:
    StreamWalker (const void* d, std::size_t s) : data (static_cast<const std::uint8_t*> (d)), size (s) {}

    bool walkRoot()
    {
        bool valid = false;
        return walkTree (0, valid);
    }

    juce::String problem;

private:
    enum Marker : std::uint8_t
    {
        markerInt = 1,
        markerTrue = 2,
        markerFalse = 3,
        markerDouble = 4,
        markerString = 5,
        markerInt64 = 6,
        markerArray = 7,
        markerBinary = 8
    };

    std::size_t left() const noexcept { return size - position; }

    bool fail (const char* why)
    {
        problem = juce::String (why) + " (at byte " + juce::String ((juce::int64) position) + " of "
                  + juce::String ((juce::int64) size) + ")";
        return false;
    }

    bool skip (std::int64_t count, const char* what)
    {
        if (count < 0 || static_cast<std::uint64_t> (count) > left())
            return fail (what);
        position += static_cast<std::size_t> (count);
        return true;
    }

    /** A zero-terminated text; `empty` when it holds no character. */
    bool readText (bool& empty)
    {
        const auto start = position;
        while (position < size)
            if (data[position++] == 0)
            {
                empty = position == start + 1;
                return true;
            }
        return fail ("a name runs past the end");
    }

    /** The compressed int as the reader gives it, widened so that no
        magnitude can overflow. */
    bool readCompressedInt (std::int64_t& value)
    {
        if (left() < 1)
            return fail ("a count runs past the end");
        const auto head = data[position++];
        const int numBytes = head & 0x7f;
        if (numBytes > 4)
            return fail ("a count is malformed");
        if (static_cast<std::size_t> (numBytes) > left())
            return fail ("a count runs past the end");
        std::uint32_t magnitude = 0;
        for (int i = 0; i < numBytes; ++i)
            magnitude |= static_cast<std::uint32_t> (data[position++]) << (8 * i);
        const auto number = static_cast<std::int64_t> (static_cast<std::int32_t> (magnitude));
        value = (head & 0x80) != 0 ? -number : number;
        return true;
    }

    /** A count of items still to come. Each item takes at least one byte, so
        a count above the bytes left cannot be honest; a negative count makes
        the reader read nothing. */
    bool readItemCount (std::int64_t& count, const char* what)
    {
        if (! readCompressedInt (count))
            return false;
        if (count > static_cast<std::int64_t> (left()))
            return fail (what);
        return true;
    }

    bool walkValue (int depth)
    {
        if (depth > maxDepth)
            return fail ("values are nested too deeply");
        std::int64_t numBytes = 0;
        if (! readCompressedInt (numBytes))
            return false;
        if (numBytes <= 0)
            return true;
        if (left() < 1)
            return fail ("a value runs past the end");
        switch (data[position++])
        {
            case markerInt: return skip (4, "a value runs past the end");
            case markerInt64:
            case markerDouble: return skip (8, "a value runs past the end");
            case markerTrue:
            case markerFalse: return true;
            case markerArray:
            {
                std::int64_t items = 0;
                if (! readItemCount (items, "an array's item count exceeds the bytes left"))
                    return false;
                for (std::int64_t i = 0; i < items; ++i)
                    if (! walkValue (depth + 1))
                        return false;
                return true;
            }
            case markerString:
            case markerBinary:
            default: return skip (numBytes - 1, "a value's length exceeds the bytes left");
        }
    }

    /** `valid` is false for a tree without a type: the reader stops there. */
    bool walkTree (int depth, bool& valid)
    {
        if (depth > maxDepth)
            return fail ("trees are nested too deeply");
        bool emptyType = false;
        if (! readText (emptyType))
            return false;
        valid = ! emptyType;
        if (! valid)
            return true;

        std::int64_t properties = 0;
        if (! readItemCount (properties, "a property count exceeds the bytes left"))
            return false;
        if (properties < 0)
            return true; // the reader stops at a negative count
        for (std::int64_t i = 0; i < properties; ++i)
        {
            bool emptyName = false;
            if (! readText (emptyName))
                return false;
            if (! emptyName && ! walkValue (depth + 1))
                return false;
        }

        std::int64_t children = 0;
        if (! readItemCount (children, "a child count exceeds the bytes left"))
            return false;
        for (std::int64_t i = 0; i < children; ++i)
        {
            bool childValid = false;
            if (! walkTree (depth + 1, childValid))
                return false;
            if (! childValid)
                return true;
        }
        return true;
    }

    const std::uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
};
} // namespace

bool isReadable (const void* data, std::size_t size, juce::String* problem)
{
    if (data == nullptr || size == 0)
    {
        if (problem != nullptr)
            *problem = "no data";
        return false;
    }
    StreamWalker walker (data, size);
    const bool ok = walker.walkRoot();
    if (problem != nullptr)
        *problem = walker.problem;
    return ok;
}

juce::ValueTree read (const void* data, std::size_t size, const juce::String& what)
{
    juce::String problem;
    if (! isReadable (data, size, &problem))
    {
        juce::Logger::writeToLog (what + ": refused a damaged value-tree stream of "
                                  + juce::String ((juce::int64) size) + " bytes: " + problem);
        return {};
    }
    return juce::ValueTree::readFromData (data, size);
}
} // namespace kavi::ValueTreeStream
