#include "dsp/support/TUNScale.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace VDSP
{
namespace TUN
{
namespace
{
const char* const kErrSyntax = "Syntax error";
const char* const kErrVersion = "Section not version compliant.";
const char* const kErrNoEnd = "[Scale End] missing at file end or read error.";
const char* const kErrNoDataset = "No scale dataset found";
const char* const kErrNoTuning = "No tuning data found!";
const char* const kErrOpen = "Error opening the file.";
const char* const kErrFormat = "Format not supported.";
const char* const kErrDate = "Date format mismatch. YYYY-MM-DD expected!";
const char* const kErrComposition =
    "Composition format mismatch. \"Musician or Band|Album|Title|Year|Misc\" expected!";
const char* const kErrFormula = "Formula syntax error or parameter refers to invalid note index!";
const char* const kErrString = "Value type mismatch. String expected!";
const char* const kErrInteger = "Value type mismatch. Integer expected!";
const char* const kErrFloat = "Value type mismatch. Float expected!";
const char* const kErrChannels =
    "Error in MIDI channel range: syntax error or values exceed the range 1-65535!";
const char* const kErrKeyboard = "Keyboard map entry refers to invalid note index!";

const char* const kVersion100Specs = "AnaMark-TUN version 100 (no [Scale Begin] section)";
constexpr double kDefaultExactBase = 8.175798915643707; // 440 x 2^(-69/12)
// A formula's run never needs to reach further than the table is long.
constexpr long long kRunLengthLimit = 128;

enum Section
{
    kSecNone = 0,
    kSecScaleBegin = 1,
    kSecScaleEnd = 2,
    kSecInfo = 3,
    kSecEditorSpecifics = 4,
    kSecTuning = 5,
    kSecExactTuning = 6,
    kSecFunctionalTuning = 7,
    kSecMapping = 8,
    kSecAssignment = 9
};

enum Key
{
    kKeyNone = 0,
    kKeyFormat = 1,
    kKeyFormatVersion = 2,
    kKeyFormatSpecs = 3,
    kKeyName = 4,
    kKeyDate = 10,
    kKeyKeyword = 14,
    kKeyComposition = 18,
    kKeyComments = 19,
    kKeyNote = 20,
    kKeyBaseFreq = 21,
    kKeyInitEqual = 22,
    kKeyLoopSize = 23,
    kKeyKeyboard = 24,
    kKeyMIDIChannel = 25
};

bool isBlank (char c) { return c == ' ' || c == '\t'; }

/** Optional sign and at least one digit, nothing else. */
bool readWholeInteger (const std::string& value, std::int64_t& out)
{
    size_t i = 0;
    if (i < value.size() && (value[i] == '+' || value[i] == '-'))
        ++i;
    if (i == value.size())
        return false;
    for (size_t j = i; j < value.size(); ++j)
        if (! std::isdigit (static_cast<unsigned char> (value[j])))
            return false;
    errno = 0;
    out = std::strtoll (value.c_str(), nullptr, 10);
    return true;
}

bool readWholeFloat (const std::string& value, double& out)
{
    if (value.empty())
        return false;
    char* end = nullptr;
    out = std::strtod (value.c_str(), &end);
    return end != value.c_str() && *end == '\0';
}
} // namespace

//==============================================================================
std::string strx::Trim (const std::string& text)
{
    const char* ws = " \t\n\v\f\r";
    const auto first = text.find_first_not_of (ws);
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of (ws);
    return text.substr (first, last - first + 1);
}

std::string strx::ToLower (std::string text)
{
    for (auto& c : text)
        c = static_cast<char> (std::tolower (static_cast<unsigned char> (c)));
    return text;
}

std::string strx::Unescape (const std::string& text)
{
    std::string out;
    out.reserve (text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c != '\\' || i + 1 >= text.size())
        {
            out += c;
            continue;
        }
        const char e = text[++i];
        switch (e)
        {
            case '"': out += '"'; break;
            case '\'': out += '\''; break;
            case '0': out += '\0'; break;
            case '?': out += '?'; break;
            case '\\': out += '\\'; break;
            case 'a': out += '\a'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'v': out += '\v'; break;
            case 'x':
                if (i + 3 < text.size() && std::isxdigit (static_cast<unsigned char> (text[i + 1]))
                    && std::isxdigit (static_cast<unsigned char> (text[i + 2]))
                    && std::isxdigit (static_cast<unsigned char> (text[i + 3])))
                {
                    const std::string hex = text.substr (i + 1, 3);
                    out += static_cast<char> (std::strtol (hex.c_str(), nullptr, 16) & 0xff);
                    i += 3;
                }
                else
                {
                    out += 'x';
                }
                break;
            default: out += e; break;
        }
    }
    return out;
}

bool strx::EvalString (const std::string& value, std::string& out)
{
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
        return false;
    out = Unescape (value.substr (1, value.size() - 2));
    return true;
}

bool strx::EvalFunctionParam (const std::string& value, long& note, double& frequency, std::string& error)
{
    if (value.size() < 2 || value.front() != '(' || value.back() != ')')
    {
        error = "Value type mismatch. Function parameter block expected!";
        return false;
    }
    const std::string inner = value.substr (1, value.size() - 2);
    const char* p = inner.c_str();
    char* end = nullptr;
    note = std::strtol (p, &end, 10); // nothing readable counts as 0
    p = end;
    while (isBlank (*p))
        ++p;
    if (*p != ',')
    {
        error = "Coma after parameter 1 missing!";
        return false;
    }
    ++p;
    frequency = std::strtod (p, &end);
    p = end;
    while (isBlank (*p))
        ++p;
    if (*p != '\0')
    {
        error = "No more data expected after parameter 2!";
        return false;
    }
    return true;
}

//==============================================================================
size_t SRVParam::SetFromStr (const char* text)
{
    char* end = nullptr;
    if (text[0] == '>' || text[0] == '=')
    {
        const long long v = std::strtoll (text + 1, &end, 10);
        if (end == text + 1)
            return 0;
        m_kind = text[0] == '>' ? kRelativeNote : kAbsoluteNote;
        m_note = v;
        m_value = 0.0;
        return static_cast<size_t> (end - text);
    }
    const double v = std::strtod (text, &end);
    if (end == text)
        return 0;
    m_kind = kLiteral;
    m_note = 0;
    m_value = v;
    return static_cast<size_t> (end - text);
}

void CFormula::Reset()
{
    m_absoluteFrequency = 0.0;
    m_first = SRVParam();
    m_first.m_kind = SRVParam::kRelativeNote;
    m_multiplier = 1.0;
    m_divisor = 1.0;
    m_cents = 0.0;
    m_second = SRVParam();
    m_runLength = 0;
}

bool CFormula::SetFromStr (std::int64_t note, const std::string& text)
{
    Reset();
    m_note = note;

    std::string s;
    for (char c : text)
        if (! isBlank (c))
            s += c;

    const char* p = s.c_str();
    while (*p != '\0')
    {
        const char op = *p++;
        char* end = nullptr;
        switch (op)
        {
            case '#':
            case '+':
            {
                SRVParam& ref = op == '#' ? m_first : m_second;
                const size_t used = ref.SetFromStr (p);
                if (used == 0)
                    return false;
                if (ref.m_kind == SRVParam::kAbsoluteNote && (ref.m_note < 0 || ref.m_note > 127))
                    return false;
                p += used;
                break;
            }
            case '*':
            case '/':
            case '%':
            case '!':
            {
                const double v = std::strtod (p, &end);
                if (end == p)
                    return false;
                p = end;
                if (op == '*')
                    m_multiplier = v;
                else if (op == '/')
                    m_divisor = v;
                else if (op == '%')
                    m_cents = v;
                else
                {
                    Reset();
                    m_absoluteFrequency = v;
                    return true;
                }
                break;
            }
            case '~':
            {
                const long long v = std::strtoll (p, &end, 10);
                if (end == p)
                    return false;
                p = end;
                // A run covers at most every note of the table; clamping
                // here keeps extreme values (INT64_MIN among them) out of
                // the arithmetic that applies the run.
                m_runLength = std::clamp<long long> (v, -kRunLengthLimit, kRunLengthLimit);
                break;
            }
            default: return false;
        }
    }
    return true;
}

bool CFormula::Apply (std::array<double, 128>& frequencies) const
{
    const std::int64_t count = std::max<std::int64_t> (1, m_runLength < 0 ? -m_runLength : m_runLength);
    const int direction = m_runLength >= 0 ? 1 : -1;

    auto read = [&] (const SRVParam& ref, std::int64_t k, double& out) -> bool {
        if (ref.m_kind == SRVParam::kLiteral)
        {
            out = ref.m_value;
            return true;
        }
        const std::int64_t index = ref.m_kind == SRVParam::kRelativeNote ? k + ref.m_note : ref.m_note;
        if (index < 0 || index > 127)
            return false;
        out = frequencies[static_cast<size_t> (index)];
        return true;
    };

    std::int64_t k = m_note;
    for (std::int64_t n = 0; n < count; ++n, k += direction)
    {
        if (k < 0 || k > 127)
            break;
        if (m_absoluteFrequency > 0.0)
        {
            const double factor = m_absoluteFrequency / frequencies[static_cast<size_t> (k)];
            for (auto& f : frequencies)
                f *= factor;
            continue;
        }
        double first = 0.0, second = 0.0;
        if (! read (m_first, k, first) || ! read (m_second, k, second))
            return false;
        frequencies[static_cast<size_t> (k)] = std::pow (2.0, m_cents / 1200.0) * (first * m_multiplier / m_divisor)
                                               + second;
    }
    return true;
}

//==============================================================================
bool CStringParser::GetLineAndTrim (std::istream& in, std::string& line)
{
    if (m_atEnd)
        return false;

    m_line.clear();
    for (;;)
    {
        const int c = in.get();
        if (c == std::char_traits<char>::eof())
        {
            m_atEnd = true;
            if (m_line.empty())
                return false;
            ++m_lineCount;
            break;
        }
        if (c == '\0' || c == '\n' || c == '\r')
        {
            if (m_lineEnd < 0)
                m_lineEnd = c;
            if (c == m_lineEnd)
                ++m_lineCount;
            break;
        }
        m_line += static_cast<char> (c);
    }
    line = strx::Trim (m_line);
    return true;
}

//==============================================================================
std::vector<std::string> CSingleScale::m_vstrSections;
std::vector<std::string> CSingleScale::m_vstrKeys;

CSingleScale::CSingleScale()
{
    if (m_vstrSections.empty())
        m_vstrSections = { "",         "Scale Begin",       "Scale End", "Info",       "Editor Specifics", "Tuning",
                           "Exact Tuning", "Functional Tuning", "Mapping",   "Assignment", "_DataSet_" };
    if (m_vstrKeys.empty())
        m_vstrKeys = { "",          "Format",     "FormatVersion", "FormatSpecs", "Name",        "ID",
                       "Filename",  "Author",     "Location",      "Contact",     "Date",        "Editor",
                       "EditorSpecs", "Description", "Keyword",    "History",     "Geography",   "Instrument",
                       "Composition", "Comments", "Note",          "BaseFreq",    "InitEqual",   "LoopSize",
                       "Keyboard",  "MIDIChannel", "AllData" };
    Reset();
}

void CSingleScale::Reset()
{
    m_err.Clear();
    m_format.clear();
    m_formatVersion = 0;
    m_formatSpecs.clear();
    for (auto* s : { &m_name, &m_id, &m_filename, &m_author, &m_location, &m_contact, &m_editor, &m_editorSpecs,
                     &m_description, &m_history, &m_geography, &m_instrument, &m_comments, &m_date })
        s->clear();
    m_keywords.clear();
    m_compositions.clear();
    m_channels.clear();
    m_baseNote = 69;
    m_baseFreq = 440.0;
    for (int n = 0; n < 128; ++n)
        m_frequencies[static_cast<size_t> (n)] = 440.0 * std::pow (2.0, (n - 69) / 12.0);
    m_formulas.clear();
    for (int n = 0; n < 128; ++n)
        m_keyboardMap[static_cast<size_t> (n)] = n;
    m_loopSize = 0;
}

void CSingleScale::InitEqual (long baseNote, double baseFreq)
{
    m_baseNote = baseNote;
    m_baseFreq = baseFreq;
    for (int n = 0; n < 128; ++n)
        m_frequencies[static_cast<size_t> (n)] = baseFreq * std::pow (2.0, (n - static_cast<double> (baseNote)) / 12.0);
    m_formulas.clear();
}

long CSingleScale::MapMIDI2Scale (long note) const
{
    if (m_loopSize <= 0)
        return static_cast<long> (m_keyboardMap.at (static_cast<size_t> (note)));
    const long r = static_cast<long> (note % m_loopSize);
    if (r < 0)
        throw std::out_of_range ("MapMIDI2Scale: note outside the keyboard map");
    const long mapped = note - r + static_cast<long> (m_keyboardMap.at (static_cast<size_t> (r)));
    return std::max (0L, std::min (127L, mapped));
}

int CSingleScale::FindSection (const std::string& name)
{
    if (name.empty())
        return kSecNone;
    for (size_t i = 1; i < m_vstrSections.size(); ++i)
        if (strx::ToLower (m_vstrSections[i]) == strx::ToLower (name))
            return static_cast<int> (i);
    return kSecNone;
}

int CSingleScale::FindKey (const std::string& key, long& index)
{
    index = 0;
    const std::string lower = strx::ToLower (key);
    for (const auto& [name, number] : { std::pair<const char*, int> { "note", kKeyNote }, { "keyboard", kKeyKeyboard } })
    {
        const std::string prefix (name);
        if (lower.compare (0, prefix.size(), prefix) != 0)
            continue;
        const std::string rest = lower.substr (prefix.size());
        if (rest.empty())
            return kKeyNone;
        const long v = std::strtol (rest.c_str(), nullptr, 10); // nothing readable counts as 0
        if (v < 0 || v > 127)
            return kKeyNone;
        index = v;
        return number;
    }
    for (size_t i = 1; i < m_vstrKeys.size(); ++i)
        if (strx::ToLower (m_vstrKeys[i]) == lower)
            return static_cast<int> (i);
    return kKeyNone;
}

long CSingleScale::Fail (const std::string& message)
{
    m_err.SetError (message);
    return -1;
}

std::string CSingleScale::GetInfoText (const std::string& key) const
{
    long index = 0;
    switch (FindKey (key, index))
    {
        case 4: return m_name;
        case 5: return m_id;
        case 6: return m_filename;
        case 7: return m_author;
        case 8: return m_location;
        case 9: return m_contact;
        case 10: return m_date;
        case 11: return m_editor;
        case 12: return m_editorSpecs;
        case 13: return m_description;
        case 15: return m_history;
        case 16: return m_geography;
        case 17: return m_instrument;
        case 19: return m_comments;
        default: return {};
    }
}

bool CSingleScale::SetMIDIChannelsAssignment (const std::string& list)
{
    m_channels.clear();
    size_t start = 0;
    while (start <= list.size())
    {
        size_t comma = list.find (',', start);
        if (comma == std::string::npos)
            comma = list.size();
        const std::string piece = strx::Trim (list.substr (start, comma - start));
        start = comma + 1;
        if (piece.empty())
            continue;

        std::string compact;
        for (char c : piece)
            if (! std::isspace (static_cast<unsigned char> (c)))
                compact += c;

        auto readNumber = [&] (size_t& pos, long long& value) -> bool {
            const size_t first = pos;
            while (pos < compact.size() && std::isdigit (static_cast<unsigned char> (compact[pos])) && pos - first < 12)
                ++pos;
            if (pos == first)
                return false;
            value = std::strtoll (compact.substr (first, pos - first).c_str(), nullptr, 10);
            return true;
        };

        size_t pos = 0;
        long long a = 0, b = 0;
        bool ok = readNumber (pos, a);
        if (ok && pos == compact.size())
        {
            b = a;
            ok = a >= 1 && a <= 65535;
        }
        else if (ok && compact[pos] == '-')
        {
            ++pos;
            ok = readNumber (pos, b) && a >= 1 && a <= b && b <= 65535;
        }
        else
        {
            ok = false;
        }
        if (! ok)
        {
            m_err.SetError (kErrChannels);
            return false;
        }
        CMIDIChannelRange range;
        range.m_first = a;
        range.m_last = b;
        m_channels.push_back (range);
    }
    return true;
}

bool CSingleScale::SetInfoKey (int key, const std::string& value)
{
    std::string text;
    if (! strx::EvalString (value, text))
    {
        m_err.SetError (kErrString);
        return false;
    }
    switch (key)
    {
        case 4: m_name = text; break;
        case 5: m_id = text; break;
        case 6: m_filename = text; break;
        case 7: m_author = text; break;
        case 8: m_location = text; break;
        case 9: m_contact = text; break;
        case kKeyDate:
        {
            bool ok = text.size() == 10 && text[4] == '-' && text[7] == '-';
            for (int i : { 0, 1, 2, 3, 5, 6, 8, 9 })
                ok = ok && std::isdigit (static_cast<unsigned char> (text[static_cast<size_t> (i)]));
            if (! ok)
            {
                m_err.SetError (kErrDate);
                return false;
            }
            m_date = text;
            break;
        }
        case 11: m_editor = text; break;
        case 12: m_editorSpecs = text; break;
        case 13: m_description = text; break;
        case kKeyKeyword:
            if (! text.empty())
                m_keywords.push_back (text);
            break;
        case 15: m_history = text; break;
        case 16: m_geography = text; break;
        case 17: m_instrument = text; break;
        case kKeyComposition:
            if (! text.empty())
            {
                if (std::count (text.begin(), text.end(), '|') != 4)
                {
                    m_err.SetError (kErrComposition);
                    return false;
                }
                m_compositions.push_back (text);
            }
            break;
        case kKeyComments: m_comments = text; break;
        default: break;
    }
    return true;
}

bool CSingleScale::ReadKey (int mode, int key, long index, const std::string& value,
                            std::vector<std::int64_t>& tuningCents, std::vector<double>& exactCents,
                            double& exactBase, long& highestExact)
{
    std::string text;
    std::int64_t integer = 0;
    double real = 0.0;

    switch (mode)
    {
        case kSecScaleBegin:
            if (key == kKeyFormat)
            {
                if (! strx::EvalString (value, text))
                    return m_err.SetError (kErrString), false;
                if (text != "AnaMark-TUN")
                    return m_err.SetError (kErrFormat), false;
                m_format = text;
            }
            else if (key == kKeyFormatVersion)
            {
                if (! readWholeInteger (value, integer))
                    return m_err.SetError (kErrInteger), false;
                m_formatVersion = integer;
            }
            else if (key == kKeyFormatSpecs)
            {
                if (! strx::EvalString (value, text))
                    return m_err.SetError (kErrString), false;
                m_formatSpecs = text;
            }
            return true;

        case kSecInfo:
            if ((key >= kKeyName && key <= kKeyComments))
                return SetInfoKey (key, value);
            return true;

        case kSecTuning:
            if (key == kKeyNote)
            {
                if (! readWholeInteger (value, integer))
                    return m_err.SetError (kErrInteger), false;
                tuningCents[static_cast<size_t> (index)] = integer;
            }
            return true;

        case kSecExactTuning:
            if (key == kKeyNote)
            {
                if (! readWholeFloat (value, real))
                    return m_err.SetError (kErrFloat), false;
                exactCents[static_cast<size_t> (index)] = real;
                highestExact = std::max (highestExact, index);
            }
            else if (key == kKeyBaseFreq)
            {
                if (! readWholeFloat (value, real))
                    return m_err.SetError (kErrFloat), false;
                exactBase = real;
            }
            return true;

        case kSecFunctionalTuning:
            if (key == kKeyNote)
            {
                if (! strx::EvalString (value, text))
                    return m_err.SetError (kErrString), false;
                CFormula formula;
                if (! formula.SetFromStr (index, text) || ! formula.Apply (m_frequencies))
                    return m_err.SetError (kErrFormula), false;
                m_formulas.push_back (formula);
            }
            else if (key == kKeyInitEqual)
            {
                long note = 0;
                double frequency = 0.0;
                std::string error;
                if (! strx::EvalFunctionParam (value, note, frequency, error))
                    return m_err.SetError (error), false;
                InitEqual (note, frequency);
            }
            return true;

        case kSecMapping:
            if (key == kKeyKeyboard)
            {
                if (! readWholeInteger (value, integer))
                    return m_err.SetError (kErrInteger), false;
                // A map entry outside the frequency table would send notes past its end.
                if (integer < 0 || integer > 127)
                    return m_err.SetError (kErrKeyboard), false;
                m_keyboardMap[static_cast<size_t> (index)] = integer;
            }
            else if (key == kKeyLoopSize)
            {
                if (! readWholeInteger (value, integer))
                    return m_err.SetError (kErrInteger), false;
                m_loopSize = integer;
            }
            return true;

        case kSecAssignment:
            if (key == kKeyMIDIChannel)
            {
                if (! strx::EvalString (value, text))
                    return m_err.SetError (kErrString), false;
                return SetMIDIChannelsAssignment (text);
            }
            return true;

        default: return true;
    }
}

void CSingleScale::RebuildFormulasFromCents (const std::vector<double>& cents)
{
    m_formulas.clear();
    for (int n = 127; n >= 0; --n)
    {
        CFormula f;
        f.m_note = n;
        f.m_first.m_kind = SRVParam::kAbsoluteNote;
        f.m_first.m_note = 0;
        f.m_cents = cents[static_cast<size_t> (n)];
        f.m_second.m_kind = SRVParam::kLiteral;
        f.m_second.m_value = 0.0;
        m_formulas.push_back (f);
    }
}

long CSingleScale::Read (const char* path)
{
    std::ifstream in;
    if (path != nullptr)
        in.open (path, std::ios::in | std::ios::binary);
    if (path == nullptr || ! in.is_open())
    {
        m_err.SetError (kErrOpen);
        return 0;
    }
    CStringParser parser;
    return Read (in, parser);
}

long CSingleScale::Read (std::istream& in, CStringParser& parser)
{
    Reset();

    int mode = kSecNone;
    bool sectionSeen = false;
    int highestTuning = 0;
    std::vector<std::int64_t> tuningCents (128);
    std::vector<double> exactCents (128);
    for (int n = 0; n < 128; ++n)
    {
        tuningCents[static_cast<size_t> (n)] = 100 * n;
        exactCents[static_cast<size_t> (n)] = 100.0 * n;
    }
    double exactBase = kDefaultExactBase;
    long highestExact = -1;
    bool endSeen = false;

    std::string line;
    while (parser.GetLineAndTrim (in, line))
    {
        m_lineNumber = parser.GetLineCount();
        const bool isHeader = line.size() >= 2 && line.front() == '[' && line.back() == ']';

        if (mode == kSecNone || mode == kSecEditorSpecifics)
        {
            if (! isHeader)
                continue;
        }
        else if (line.empty() || line[0] == ';')
        {
            continue;
        }

        if (isHeader)
        {
            const int h = FindSection (strx::ToLower (strx::Trim (line.substr (1, line.size() - 2))));
            if (h == kSecScaleBegin)
            {
                mode = kSecScaleBegin;
            }
            else
            {
                if (! sectionSeen)
                {
                    m_format = "AnaMark-TUN";
                    m_formatVersion = 100;
                    m_formatSpecs = kVersion100Specs;
                }
                bool allowed = h == kSecNone;
                if (m_formatVersion >= 200)
                    allowed = allowed || (h >= 1 && h <= 9);
                else if (m_formatVersion >= 100)
                    allowed = allowed || h == kSecTuning || h == kSecExactTuning;
                if (! allowed)
                    return Fail (kErrVersion);
                if (h == kSecScaleEnd)
                {
                    endSeen = true;
                    break;
                }
                if (h >= kSecTuning && h <= kSecFunctionalTuning)
                {
                    // A lower-ranked tuning after a higher-ranked one is ignored.
                    if (h < highestTuning)
                        mode = kSecNone;
                    else
                    {
                        highestTuning = h;
                        mode = h;
                    }
                }
                else
                {
                    mode = h;
                }
            }
            sectionSeen = true;
            continue;
        }

        const auto eq = line.find ('=');
        if (! std::isalpha (static_cast<unsigned char> (line[0])) || eq == std::string::npos)
            return Fail (kErrSyntax);
        long index = 0;
        const int key = FindKey (strx::Trim (line.substr (0, eq)), index);
        if (key == kKeyNone)
            continue;
        if (! ReadKey (mode, key, index, strx::Trim (line.substr (eq + 1)), tuningCents, exactCents, exactBase,
                       highestExact))
            return -1;
    }

    if (! endSeen)
    {
        if (! sectionSeen)
        {
            m_err.SetError (kErrNoDataset);
            return 0;
        }
        if (m_formatVersion >= 200)
            return Fail (kErrNoEnd);
    }

    switch (highestTuning)
    {
        case kSecFunctionalTuning:
            m_err.Clear();
            return 1;

        case kSecExactTuning:
        {
            for (int n = 0; n < 128; ++n)
                m_keyboardMap[static_cast<size_t> (n)] = n;
            m_loopSize = 0;
            // Notes above the highest one given repeat the given span, each
            // period raised by the cents of that highest note. The given
            // notes keep their values.
            if (highestExact >= 0 && highestExact < 127)
            {
                const double period = exactCents[static_cast<size_t> (highestExact)];
                for (long i = highestExact + 1; i < 128; ++i)
                    exactCents[static_cast<size_t> (i)] = exactCents[static_cast<size_t> (i - highestExact)] + period;
            }
            m_baseNote = 0;
            m_baseFreq = exactBase;
            for (int n = 0; n < 128; ++n)
                m_frequencies[static_cast<size_t> (n)] = exactBase * std::pow (2.0, exactCents[static_cast<size_t> (n)] / 1200.0);
            RebuildFormulasFromCents (exactCents);
            m_err.Clear();
            return 1;
        }

        case kSecTuning:
        {
            for (int n = 0; n < 128; ++n)
                m_keyboardMap[static_cast<size_t> (n)] = n;
            m_loopSize = 0;
            m_baseNote = 0;
            m_baseFreq = kDefaultExactBase;
            std::vector<double> cents (128);
            for (int n = 0; n < 128; ++n)
            {
                cents[static_cast<size_t> (n)] = static_cast<double> (tuningCents[static_cast<size_t> (n)]);
                m_frequencies[static_cast<size_t> (n)] = kDefaultExactBase * std::pow (2.0, cents[static_cast<size_t> (n)] / 1200.0);
            }
            RebuildFormulasFromCents (cents);
            m_err.Clear();
            return 1;
        }

        default: return Fail (kErrNoTuning);
    }
}
} // namespace TUN
} // namespace VDSP
