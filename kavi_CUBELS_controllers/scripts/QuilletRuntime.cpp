#include "kavi_CUBELS_controllers/scripts/QuilletRuntime.h"

namespace kavi::quillet
{
namespace
{
/** The script with comments and string literals blanked out. */
juce::String codeOnly (const juce::String& script)
{
    juce::String out;
    out.preallocateBytes ((size_t) script.length());
    auto p = script.getCharPointer();
    while (! p.isEmpty())
    {
        const auto c = *p;
        if (c == '/' && p[1] == '/')
        {
            while (! p.isEmpty() && *p != '\n')
                ++p;
            continue;
        }
        if (c == '/' && p[1] == '*')
        {
            p += 2;
            while (! p.isEmpty() && ! (*p == '*' && p[1] == '/'))
                ++p;
            if (! p.isEmpty())
                p += 2;
            out << ' ';
            continue;
        }
        if (c == '"')
        {
            ++p;
            while (! p.isEmpty() && *p != '"')
                ++p;
            if (! p.isEmpty())
                ++p;
            out << "\"\"";
            continue;
        }
        if (c == '#') // directives
        {
            while (! p.isEmpty() && *p != '\n')
                ++p;
            continue;
        }
        out << juce::String::charToString (c);
        ++p;
    }
    return out;
}

bool isIdentifierStart (juce::juce_wchar c) { return juce::CharacterFunctions::isLetter (c) || c == '_'; }
bool isIdentifierChar (juce::juce_wchar c) { return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_'; }

struct Token
{
    juce::String text;
    bool identifier = false;
};

std::vector<Token> tokenise (const juce::String& code)
{
    std::vector<Token> tokens;
    for (int i = 0; i < code.length();)
    {
        const auto c = code[i];
        if (juce::CharacterFunctions::isWhitespace (c))
        {
            ++i;
            continue;
        }
        if (isIdentifierStart (c))
        {
            int end = i + 1;
            while (end < code.length() && isIdentifierChar (code[end]))
                ++end;
            tokens.push_back ({ code.substring (i, end), true });
            i = end;
            continue;
        }
        if (juce::CharacterFunctions::isDigit (c))
        {
            int end = i + 1;
            while (end < code.length() && (isIdentifierChar (code[end]) || code[end] == '.'))
                ++end;
            tokens.push_back ({ code.substring (i, end), false });
            i = end;
            continue;
        }
        tokens.push_back ({ juce::String::charToString (c), false });
        ++i;
    }
    return tokens;
}

const juce::StringArray& typeNames()
{
    static const juce::StringArray names { "void", "int", "float", "bool" };
    return names;
}

const juce::StringArray& keywords()
{
    static const juce::StringArray words { "if", "else", "while", "for", "return", "do", "break", "continue", "true", "false" };
    return words;
}
} // namespace

const juce::StringArray& getEntryPoints()
{
    static const juce::StringArray names { "initialise", "repaint", "touchStart", "touchMove", "touchEnd", "keyStrike",
                                           "keyPress", "keyLift", "handleButtonDown", "handleMessage" };
    return names;
}

const juce::StringArray& getBuiltInFunctions()
{
    static const juce::StringArray names {
        // heap
        "getHeapByte", "getHeapBits", "setHeapByte",
        // configuration items
        "getLocalConfig", "setLocalConfig", "setConfigItemState", "setLocalConfigItemRange", "setRemoteConfig",
        // display
        "clearDisplay", "fillPixel", "fillRect", "fillGradientRect", "blendCircle", "addTouchGlow", "drawTouchGlows", "fadeTouchGlows",
        // arithmetic
        "makeARGB", "blendARGB", "map", "clamp", "min", "max", "abs", "mod",
        // MIDI
        "sendNoteOn", "sendNoteOff", "sendAftertouch", "sendChannelPressure", "sendPitchBend", "sendCC", "sendMIDI",
        "assignChannel", "deassignChannel", "addPitchCorrectionPad", "getPitchCorrectionPitchBend",
        // unit
        "setPowerSavingEnabled", "setUseDefaultKeyHandler",
        // clusters
        "getNumCubelsInCurrentCluster", "getCubelIDForIndex", "getCubelIdForCubelInCluster", "isMasterCubel",
        "isMasterInCurrentCluster", "getClusterWidth", "getClusterHeight", "getClusterXpos", "getClusterYpos",
        "getColumnOffsetFromLead", "getRowOffsetFromLead"
    };
    return names;
}

std::optional<int> getDeclaredHeapSize (const juce::String& script)
{
    for (auto line : juce::StringArray::fromLines (script))
    {
        line = line.trim();
        if (line.startsWith ("#heap:"))
        {
            const auto number = line.fromFirstOccurrenceOf (":", false, false).trim();
            if (number.containsOnly ("0123456789") && number.isNotEmpty())
                return number.getIntValue();
            return std::nullopt;
        }
    }
    return std::nullopt;
}

juce::StringArray getDefinedFunctions (const juce::String& script)
{
    juce::StringArray defined;
    const auto tokens = tokenise (codeOnly (script));
    for (size_t i = 0; i + 2 < tokens.size(); ++i)
        if (typeNames().contains (tokens[i].text) && tokens[i + 1].identifier && tokens[i + 2].text == "(")
        {
            // A definition has a body after its parameter list; a call would not
            // follow a type name.
            int depth = 0;
            size_t j = i + 2;
            for (; j < tokens.size(); ++j)
            {
                if (tokens[j].text == "(")
                    ++depth;
                else if (tokens[j].text == ")" && --depth == 0)
                    break;
            }
            if (j + 1 < tokens.size() && tokens[j + 1].text == "{")
                defined.addIfNotAlreadyThere (tokens[i + 1].text);
        }
    return defined;
}

juce::StringArray getUnresolvedCalls (const juce::String& script)
{
    const auto defined = getDefinedFunctions (script);
    juce::StringArray unresolved;
    const auto tokens = tokenise (codeOnly (script));
    for (size_t i = 0; i + 1 < tokens.size(); ++i)
    {
        if (! tokens[i].identifier || tokens[i + 1].text != "(")
            continue;
        const auto& name = tokens[i].text;
        if (i > 0 && typeNames().contains (tokens[i - 1].text))
            continue; // a definition (or a declaration)
        if (keywords().contains (name) || typeNames().contains (name))
            continue;
        if (! defined.contains (name) && ! getBuiltInFunctions().contains (name))
            unresolved.addIfNotAlreadyThere (name);
    }
    return unresolved;
}

HeapImage makeHeapFor (const juce::String& script)
{
    return HeapImage (getDeclaredHeapSize (script).value_or (0));
}
} // namespace kavi::quillet
