#include "dsp/framework/VMProgram.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace VDSP
{
namespace
{
    /** Truncation toward zero, saturated to the int range; NaN gives 0. */
    std::int32_t toInt (float v)
    {
        if (! (v == v))
            return 0;
        if (v >= 2147483647.0f)
            return std::numeric_limits<std::int32_t>::max();
        if (v <= -2147483648.0f)
            return std::numeric_limits<std::int32_t>::min();
        return static_cast<std::int32_t> (v);
    }

    bool isOperatorChar (char c) { return c != '\0' && std::strchr ("&|<>=+/*%^!", c) != nullptr; }
    bool isNameStart (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
    bool isDigit (char c) { return c >= '0' && c <= '9'; }
} // namespace

//==============================================================================
int VMProgram::HeapIndex (float position)
{
    const float rounded = std::floor (position + 0.5f);
    if (! (rounded >= 0.0f)) // negative or NaN
        return 0;
    if (rounded >= static_cast<float> (kHeapSize - 1))
        return kHeapSize - 1;
    return static_cast<int> (rounded);
}

float VMProgram::Eval (int operation, float a, float b, VMState& state)
{
    switch (operation)
    {
        case 1: return a;
        case 2: return b != 0.0f ? a : 0.0f;
        case 3:
        case 17: return (a != 0.0f || b != 0.0f) ? 1.0f : 0.0f;
        case 4:
            return static_cast<float> (static_cast<std::int32_t> (static_cast<std::uint32_t> (toInt (a))
                                                                  << (static_cast<std::uint32_t> (toInt (b)) & 31u)));
        case 5: return static_cast<float> (toInt (a) >> (static_cast<std::uint32_t> (toInt (b)) & 31u));
        case 6: return a == b ? 1.0f : 0.0f;
        case 7: return a == b ? 0.0f : 1.0f;
        case 8: return a < b ? 1.0f : 0.0f;
        case 9: return a > b ? 1.0f : 0.0f;
        case 10: return a <= b ? 1.0f : 0.0f;
        case 11: return a >= b ? 1.0f : 0.0f;
        case 12: return a + b;
        case 13: return a - b;
        case 14: return a * b;
        case 15: return a / b;
        case 16:
        {
            // An integer remainder by zero (or of the one quotient that
            // overflows) has no value: it gives 0 instead of trapping.
            const std::int32_t ia = toInt (a);
            const std::int32_t ib = toInt (b);
            if (ib == 0 || (ib == -1 && ia == std::numeric_limits<std::int32_t>::min()))
                return 0.0f;
            return static_cast<float> (ia % ib);
        }
        case 18:
        case 22: return std::pow (a, b);
        case 19: return -1.0f;
        case 20: return (a != a || b != b) ? a : (b > a ? b : a);
        case 21: return (a != a || b != b) ? a : (b < a ? b : a);
        case 23: state.m_slots[kHeapFirst + HeapIndex (a)] = b; return b;
        case 24: return std::fmod (a, b);
        case 25: return std::sin (a);
        case 26: return std::cos (a);
        case 27: return std::tanh (a);
        case 28: return state.m_slots[kHeapFirst + HeapIndex (a)];
        default: return 0.0f; // the parser makes no other code
    }
}

//==============================================================================
void VMAssigner::InitAssigner()
{
    m_nextTemporary = VMProgram::kTemporaryFirst;
    m_nextConstant = VMProgram::kConstantFirst;
    m_nextVariable = VMProgram::kVariableFirst;
    m_overLimit = false;
    m_names.clear();
    m_constants.clear();
    static const char* const songNames[] = { "kSISampleRate", "kSIBlockLength", "kSITempo",    "kSISongPhase",
                                             "kSIMonoGate",   "kSISamplesPerBar", "kSISongGate", "kSIInvSampleRate" };
    for (int i = 0; i < 8; ++i)
        m_names[songNames[i]] = VMProgram::kSongInfoFirst + i;
    for (int k = 0; k < 4; ++k)
    {
        m_names["Ci_" + std::to_string (k)] = VMProgram::kControlInFirst + k;
        m_names["Co_" + std::to_string (k)] = VMProgram::kControlOutFirst + k;
        m_names["Ai_" + std::to_string (k)] = VMProgram::kAudioInFirst + k;
        m_names["Ao_" + std::to_string (k)] = VMProgram::kAudioOutFirst + k;
    }
}

void VMAssigner::InitState (VMProgram::VMState& state, bool clear) const
{
    if (clear)
        std::memset (state.m_slots, 0, sizeof (state.m_slots));
    for (const auto& c : m_constants)
        state.m_slots[c.second] = c.first;
}

int VMAssigner::AssignVariable (const std::string& name)
{
    const auto found = m_names.find (name);
    if (found != m_names.end())
        return found->second;
    if (m_nextVariable >= VMProgram::kVariableFirst + VMProgram::kVariableCount)
    {
        m_overLimit = true;
        throw VMParseError ("too many variables", true);
    }
    m_names[name] = m_nextVariable;
    return m_nextVariable++;
}

int VMAssigner::AssignConstant (float value)
{
    const auto found = m_constants.find (value);
    if (found != m_constants.end())
        return found->second;
    if (m_nextConstant >= VMProgram::kConstantFirst + VMProgram::kConstantCount)
    {
        m_overLimit = true;
        throw VMParseError ("too many constants", true);
    }
    m_constants[value] = m_nextConstant;
    return m_nextConstant++;
}

int VMAssigner::AssignTemporary()
{
    if (m_nextTemporary >= VMProgram::kTemporaryFirst + VMProgram::kTemporaryCount)
    {
        m_overLimit = true;
        throw VMParseError ("too many temporaries", true);
    }
    return m_nextTemporary++;
}

int VMAssigner::OperForFunctionName (const std::string& name)
{
    static const std::map<std::string, int> functions = { { "max", 20 },      { "min", 21 },  { "powf", 22 },
                                                          { "heapwrite", 23 }, { "fmod", 24 }, { "sin", 25 },
                                                          { "cos", 26 },      { "tanh", 27 }, { "heapread", 28 } };
    const auto found = functions.find (name);
    if (found == functions.end())
        throw VMParseError ("error");
    return found->second;
}

//==============================================================================
void VMParser::fail (const char* message) { throw VMParseError (message); }

void VMParser::getToken()
{
    while (*m_pos == ' ' || *m_pos == '\t' || *m_pos == '\r' || *m_pos == '\n')
        ++m_pos;
    m_tokenStart = m_pos;
    m_token.clear();
    const char c = *m_pos;
    if (c == '\0' || c == ';')
    {
        m_type = kEnd;
        return;
    }
    if (c == '(' || c == ')' || c == ',' || c == '-')
    {
        m_type = kDelimiter;
        m_token = c;
        ++m_pos;
        return;
    }
    if (isOperatorChar (c))
    {
        while (isOperatorChar (*m_pos))
            m_token += *m_pos++;
        m_type = kOperator;
        return;
    }
    if (isDigit (c) || c == '.')
    {
        while (isDigit (*m_pos) || *m_pos == '.')
            m_token += *m_pos++;
        if (*m_pos == 'e' || *m_pos == 'E')
        {
            m_token += *m_pos++;
            if (*m_pos == '+' || *m_pos == '-')
                m_token += *m_pos++;
            while (isDigit (*m_pos))
                m_token += *m_pos++;
        }
        if (*m_pos == 'f' || *m_pos == 'F')
            ++m_pos;
        m_type = kNumber;
        return;
    }
    if (isNameStart (c))
    {
        while (isNameStart (*m_pos) || isDigit (*m_pos))
            m_token += *m_pos++;
        const char* p = m_pos;
        while (*p == ' ' || *p == '\t')
            ++p;
        m_type = *p == '(' ? kFunction : kName;
        return;
    }
    fail();
}

bool VMParser::ParseExpression (const char* statement)
{
    m_text = m_pos = m_tokenStart = statement != nullptr ? statement : "";
    m_level = 1;
    Code code;
    bool ok = true;
    try
    {
        getToken();
        parseStatement (code);
        if (m_type != kEnd && m_type != kDelimiter && m_type != kOperator)
            fail();
    }
    catch (const VMParseError& e)
    {
        std::printf ("ERROR occurred: %s (level = %d, ch = %s)\n", e.m_overLimit ? e.what() : "error", m_level,
                     m_tokenStart != nullptr ? m_tokenStart : "");
        ok = false;
    }
    m_program.m_code.insert (m_program.m_code.end(), code.begin(), code.end());
    return ok;
}

void VMParser::parseStatement (Code& out)
{
    m_level = 1;
    if (m_type == kEnd)
        fail();
    if (m_type == kName)
    {
        const std::string name = m_token;
        const char* savedPos = m_pos;
        const char* savedStart = m_tokenStart;
        getToken();
        if (m_type == kOperator && m_token == "=")
        {
            const int destination = m_assigner.AssignVariable (name);
            getToken();
            chain (2, destination, out);
            return;
        }
        m_pos = savedPos;
        m_tokenStart = savedStart;
        m_type = kName;
        m_token = name;
    }
    chain (2, m_assigner.AssignTemporary(), out);
}

int VMParser::operatorAt (int level) const
{
    if (m_type == kDelimiter)
        return level == 4 && m_token == "-" ? 13 : 0;
    if (m_type != kOperator)
        return 0;
    struct Op
    {
        const char* text;
        int level;
        int code;
    };
    static const Op ops[] = { { "&", 2, 2 },   { "|", 2, 3 },  { "<<", 2, 4 }, { ">>", 2, 5 }, { "=", 3, 6 },
                              { "<>", 3, 7 },  { "<", 3, 8 },  { ">", 3, 9 },  { "<=", 3, 10 }, { ">=", 3, 11 },
                              { "+", 4, 12 },  { "*", 5, 14 }, { "/", 5, 15 }, { "%", 5, 16 }, { "||", 5, 17 },
                              { "^", 6, 18 } };
    for (const Op& op : ops)
        if (op.level == level && m_token == op.text)
            return op.code;
    return 0;
}

// A chain x0 op1 x1 ... opN xN of one level: the right operands are computed
// first, each into its own temporary, then x0 into the destination, then the
// operators from the last to the first.
void VMParser::chain (int level, int destination, Code& out)
{
    if (level >= 7)
    {
        unary (destination, out);
        return;
    }
    m_level = level;
    Code left;
    chain (level + 1, destination, left);
    Code rights;
    std::vector<std::pair<int, int>> ops;
    for (int op = operatorAt (level); op != 0; op = operatorAt (level))
    {
        m_level = level;
        getToken();
        const int temporary = m_assigner.AssignTemporary();
        chain (level + 1, temporary, rights);
        ops.emplace_back (op, temporary);
    }
    out.insert (out.end(), rights.begin(), rights.end());
    out.insert (out.end(), left.begin(), left.end());
    for (auto it = ops.rbegin(); it != ops.rend(); ++it)
        out.push_back ({ it->first, destination, destination, it->second });
}

void VMParser::unary (int destination, Code& out)
{
    m_level = 7;
    if (m_type == kDelimiter && m_token == "-")
    {
        getToken();
        const int temporary = m_assigner.AssignTemporary();
        Code operand;
        unary (temporary, operand);
        const int zero = m_assigner.AssignConstant (0.0f);
        out.insert (out.end(), operand.begin(), operand.end());
        out.push_back ({ 1, destination, zero, zero });
        out.push_back ({ 13, destination, destination, temporary });
        return;
    }
    call (destination, out);
}

void VMParser::call (int destination, Code& out)
{
    m_level = 8;
    if (m_type != kFunction)
    {
        atom (destination, out);
        return;
    }
    const int op = VMAssigner::OperForFunctionName (m_token);
    getToken();
    if (m_type != kDelimiter || m_token != "(")
        fail();
    getToken();
    const int first = m_assigner.AssignTemporary();
    const int second = m_assigner.AssignTemporary();
    Code args[3];
    chain (2, first, args[0]);
    for (int k = 1; k < 3 && m_type == kDelimiter && m_token == ","; ++k)
    {
        getToken();
        chain (2, second, args[k]);
    }
    m_level = 8;
    if (m_type != kDelimiter || m_token != ")")
        fail();
    getToken();
    for (int k = 2; k >= 0; --k)
        out.insert (out.end(), args[k].begin(), args[k].end());
    out.push_back ({ op, destination, first, second });
}

void VMParser::atom (int destination, Code& out)
{
    m_level = 9;
    switch (m_type)
    {
        case kNumber:
        {
            const float value = static_cast<float> (std::strtod (m_token.c_str(), nullptr));
            const int slot = m_assigner.AssignConstant (value);
            out.push_back ({ 1, destination, slot, slot });
            getToken();
            return;
        }
        case kName:
        {
            const int slot = m_assigner.AssignVariable (m_token);
            out.push_back ({ 1, destination, slot, slot });
            getToken();
            return;
        }
        case kDelimiter:
            if (m_token == "(")
            {
                getToken();
                chain (2, destination, out);
                m_level = 9;
                if (m_type != kDelimiter || m_token != ")")
                    fail();
                getToken();
            }
            return; // any other delimiter or operator makes no code
        case kOperator: return;
        case kEnd:
        case kFunction: break;
    }
    fail();
}
} // namespace VDSP
