#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace VDSP
{
/** One three-address instruction: state[destination] = op(state[a], state[b]). */
struct VMExpression
{
    std::int32_t m_operation = 0;
    std::int32_t m_destination = 0;
    std::int32_t m_a = 0;
    std::int32_t m_b = 0;
};

/** A compiled section of a code-node program and its interpreter. */
class VMProgram
{
public:
    enum
    {
        kSongInfoFirst = 0,
        kControlInFirst = 8,
        kAudioInFirst = 12,
        kControlOutFirst = 16,
        kAudioOutFirst = 20,
        kConstantFirst = 32,
        kConstantCount = 32,
        kVariableFirst = 64,
        kVariableCount = 32,
        kTemporaryFirst = 96,
        kTemporaryCount = 256,
        kHeapFirst = 352,
        kHeapSize = 524288,
        kStateSize = kHeapFirst + kHeapSize
    };

    /** The per-voice memory the instructions address by slot. */
    struct VMState
    {
        float m_slots[kStateSize];
    };

    /** Runs the instructions in order. */
    void Run (VMState& state) const
    {
        float* s = state.m_slots;
        for (const VMExpression& e : m_code)
            s[e.m_destination] = Eval (e.m_operation, s[e.m_a], s[e.m_b], state);
    }

    static float Eval (int operation, float a, float b, VMState& state);
    /** The heap slot for a position: rounded half up and kept inside the heap. */
    static int HeapIndex (float position);

    std::vector<VMExpression> m_code;
    bool m_parsed = false;
};

/** Thrown by the parser and the assigner; the message tells which. */
class VMParseError : public std::runtime_error
{
public:
    explicit VMParseError (const char* what, bool overLimit = false) : std::runtime_error (what), m_overLimit (overLimit) {}
    bool m_overLimit;
};

/** Names, constants and temporaries of a program and the slots they get.
    Names compare by bytes, so they are case-sensitive. */
class VMAssigner
{
public:
    VMAssigner() { InitAssigner(); }

    /** Empty maps, fresh counters and the 24 fixed names. */
    void InitAssigner();
    /** Optionally zeroes the whole state, then writes every constant's value. */
    void InitState (VMProgram::VMState& state, bool clear) const;
    /** The slot of a name; a new name takes the next variable slot. */
    int AssignVariable (const std::string& name);
    /** The slot of a constant; equal values share one. */
    int AssignConstant (float value);
    int AssignTemporary();
    void ClearTemporaries() { m_nextTemporary = VMProgram::kTemporaryFirst; }
    /** The operation of a function name; throws for an unknown name. */
    static int OperForFunctionName (const std::string& name);

    /** Set once a statement went past the constant, variable, temporary or
        length limits; such a program is refused. */
    bool m_overLimit = false;

private:
    int m_nextTemporary = VMProgram::kTemporaryFirst;
    int m_nextConstant = VMProgram::kConstantFirst;
    int m_nextVariable = VMProgram::kVariableFirst;
    std::map<std::string, int> m_names;
    std::map<float, int> m_constants;
};

/** Compiles one statement of the program language into instructions. */
class VMParser
{
public:
    VMParser (VMProgram& program, VMAssigner& assigner) : m_program (program), m_assigner (assigner) {}

    /** Parses one statement (up to and including its ";") and appends its
        instructions to the program. A syntax error prints one line and keeps
        what was made before it; returns false on an error. */
    bool ParseExpression (const char* statement);

    /** The longest statement accepted, its ";" included. */
    static constexpr int kMaxStatementLength = 271;

private:
    enum TokenType
    {
        kEnd,
        kDelimiter,
        kOperator,
        kNumber,
        kName,
        kFunction
    };
    using Code = std::vector<VMExpression>;

    void getToken();
    void parseStatement (Code& out);
    void chain (int level, int destination, Code& out);
    void unary (int destination, Code& out);
    void call (int destination, Code& out);
    void atom (int destination, Code& out);
    int operatorAt (int level) const;
    [[noreturn]] void fail (const char* message = "error");

    VMProgram& m_program;
    VMAssigner& m_assigner;
    const char* m_text = nullptr;
    const char* m_pos = nullptr;
    const char* m_tokenStart = nullptr;
    TokenType m_type = kEnd;
    std::string m_token;
    int m_level = 1;
};
} // namespace VDSP
