#include "kavi_core_framework/state/ValueTreeStream.h"

#include <gtest/gtest.h>

#include <vector>

namespace vts = kavi::ValueTreeStream;

namespace
{
juce::MemoryBlock streamOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

/** Bytes written by hand, the way a damaged or hostile state holds them. */
struct Bytes
{
    std::vector<std::uint8_t> b;
    Bytes& text (const char* t)
    {
        while (*t != 0)
            b.push_back ((std::uint8_t) *t++);
        b.push_back (0);
        return *this;
    }
    Bytes& raw (std::initializer_list<int> values)
    {
        for (int v : values)
            b.push_back ((std::uint8_t) v);
        return *this;
    }
    /** The compressed int 2^31 - 1. */
    Bytes& big() { return raw ({ 0x04, 0xff, 0xff, 0xff, 0x7f }); }
    Bytes& padTo (size_t size, int value = 0x41)
    {
        b.resize (size, (std::uint8_t) value);
        return *this;
    }
};
} // namespace

TEST (ValueTreeStream, EveryTreeAValidTreeWritesReadsBackUnchanged)
{
    juce::ValueTree root ("KaviKelvaneOstrel");
    root.setProperty ("version", "2.1.0", nullptr);
    root.setProperty ("int", 42, nullptr);
    root.setProperty ("negative", -7, nullptr);
    root.setProperty ("int64", (juce::int64) 1 << 40, nullptr);
    root.setProperty ("double", 0.125, nullptr);
    root.setProperty ("yes", true, nullptr);
    root.setProperty ("no", false, nullptr);
    root.setProperty ("empty", juce::String(), nullptr);
    juce::MemoryBlock binary;
    for (int i = 0; i < 300; ++i)
        binary.append (&i, 1);
    root.setProperty ("binary", binary, nullptr);
    juce::Array<juce::var> inner { 1, "two", juce::Array<juce::var> { 3.0, juce::Array<juce::var>() } };
    root.setProperty ("array", inner, nullptr);

    juce::ValueTree node = root;
    for (int depth = 0; depth < 40; ++depth) // deeper than any saved state
    {
        juce::ValueTree child ("Level" + juce::String (depth));
        child.setProperty ("text", juce::String::repeatedString ("x", 200 + depth), nullptr);
        node.appendChild (child, nullptr);
        node.appendChild (juce::ValueTree ("Sibling"), nullptr);
        node = child;
    }

    for (const auto& tree : { root, juce::ValueTree ("Bare"), root.getChild (0) })
    {
        const auto block = streamOf (tree);
        juce::String problem;
        EXPECT_TRUE (vts::isReadable (block.getData(), block.getSize(), &problem)) << problem;
        const auto read = vts::read (block.getData(), block.getSize(), "test");
        EXPECT_TRUE (read.isEquivalentTo (tree));
    }
}

TEST (ValueTreeStream, RefusesCountsAndLengthsTheBytesCannotHold)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    const std::vector<Case> cases {
        // An 84-byte state whose property count sends the reader round two
        // billion times, reading empty names past the end.
        { "huge property count", Bytes().text ("KaviKelvaneOstrel").big().padTo (84) },
        { "huge child count", Bytes().text ("Root").raw ({ 0 }).big().padTo (84) },
        { "binary longer than the data", Bytes().text ("Root").raw ({ 1 }).text ("p").big().raw ({ 8 }).padTo (84) },
        { "string longer than the data", Bytes().text ("Root").raw ({ 1 }).text ("p").raw ({ 1, 0x60 }).raw ({ 5 }).padTo (40) },
        { "array item count", Bytes().text ("Root").raw ({ 1 }).text ("p").raw ({ 1, 10 }).raw ({ 7 }).big().padTo (60) },
        { "int past the end", Bytes().text ("Root").raw ({ 1 }).text ("p").raw ({ 1, 5, 1, 0, 0 }) },
        { "type without an end", Bytes().raw ({ 'R', 'o', 'o', 't' }) },
        { "missing child count", Bytes().text ("Root").raw ({ 0 }) },
        { "malformed count", Bytes().text ("Root").raw ({ 0x05, 1, 2, 3, 4, 5, 0 }) },
        { "count cut short", Bytes().text ("Root").raw ({ 0x04, 1 }) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::String problem;
        EXPECT_FALSE (vts::isReadable (c.bytes.b.data(), c.bytes.b.size(), &problem));
        EXPECT_TRUE (problem.isNotEmpty());
        EXPECT_FALSE (vts::read (c.bytes.b.data(), c.bytes.b.size(), "test").isValid());
    }
    EXPECT_FALSE (vts::isReadable (nullptr, 0));

    // Trees nested deeper than the limit, each level one child of the one
    // above, otherwise well formed.
    Bytes deep;
    for (int i = 0; i <= vts::maxDepth; ++i)
        deep.text ("T").raw ({ 0, 1, 1 });
    deep.text ("T").raw ({ 0, 0 });
    EXPECT_FALSE (vts::isReadable (deep.b.data(), deep.b.size()));
}

TEST (ValueTreeStream, NegativeCountsAndEmptyTypesReadAsJuceReadsThem)
{
    // The reader stops at a negative property count, reads no children for a
    // negative child count, and a child without a type ends its parent.
    const std::vector<Bytes> streams {
        Bytes().text ("Root").raw ({ 0x81, 5 }),
        Bytes().text ("Root").raw ({ 0, 0x81, 9 }),
        Bytes().text ("Root").raw ({ 0, 1, 2 }).text ("").raw ({ 0x41, 0x42 }),
        Bytes().text ("").padTo (10),
    };
    for (const auto& s : streams)
    {
        juce::String problem;
        EXPECT_TRUE (vts::isReadable (s.b.data(), s.b.size(), &problem)) << problem;
        const auto mine = vts::read (s.b.data(), s.b.size(), "test");
        const auto juces = juce::ValueTree::readFromData (s.b.data(), s.b.size());
        EXPECT_EQ (mine.isValid(), juces.isValid());
        if (mine.isValid())
            EXPECT_TRUE (mine.isEquivalentTo (juces));
    }
}
