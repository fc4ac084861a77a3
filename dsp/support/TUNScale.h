#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace VDSP
{
namespace TUN
{
/** Message of the last failure; empty after a successful read. */
class CErr
{
public:
    virtual ~CErr() = default;
    void SetError (const std::string& text) { m_lastError = text; }
    void Clear() { m_lastError.clear(); }
    const std::string& GetLastError() const { return m_lastError; }

private:
    std::string m_lastError;
};

/** A frequency reference of a formula: a literal value in Hz, an absolute
    note or a note relative to the formula's note. */
class SRVParam
{
public:
    enum Kind : std::int32_t
    {
        kLiteral = 0,
        kAbsoluteNote = 1,
        kRelativeNote = 2
    };

    SRVParam() = default;
    SRVParam (std::int32_t kind, std::int64_t note, double value) : m_kind (kind), m_note (note), m_value (value) {}
    virtual ~SRVParam() = default;
    /** Reads ">n", "=n" or a float; returns the characters used (0 = none). */
    size_t SetFromStr (const char* text);

    std::int32_t m_kind = kLiteral;
    std::int64_t m_note = 0;
    double m_value = 0.0;
};

/** One formula of a "Functional Tuning" section. */
class CFormula
{
public:
    virtual ~CFormula() = default;
    void Reset();
    /** Parses the formula text for note `note`; false on a syntax error. */
    bool SetFromStr (std::int64_t note, const std::string& text);
    /** Applies the formula to the table; false when a reference points
        outside 0..127. */
    bool Apply (std::array<double, 128>& frequencies) const;

    std::int64_t m_note = 0;
    double m_absoluteFrequency = 0.0;
    SRVParam m_first { SRVParam::kRelativeNote, 0, 0.0 };
    double m_multiplier = 1.0;
    double m_divisor = 1.0;
    double m_cents = 0.0;
    SRVParam m_second { SRVParam::kLiteral, 0, 0.0 };
    std::int64_t m_runLength = 0;
};

class CMIDIChannelRange
{
public:
    virtual ~CMIDIChannelRange() = default;
    std::int64_t m_first = 1;
    std::int64_t m_last = 1;
};

/** Line reader: returns trimmed lines; the first line end met fixes which
    character advances the line counter. */
class CStringParser
{
public:
    virtual ~CStringParser() = default;
    /** False at end of input. */
    bool GetLineAndTrim (std::istream& in, std::string& line);
    std::int64_t GetLineCount() const { return m_lineCount; }

private:
    int m_lineEnd = -1; // none until the first line end is met
    std::int64_t m_lineCount = -1;
    std::string m_line;
    bool m_atEnd = false;
};

/** A tuning scale: a frequency for every scale note, a keyboard map from
    MIDI notes to scale notes, read from "AnaMark-TUN" files. */
class CSingleScale
{
public:
    CSingleScale();
    virtual ~CSingleScale() = default;

    void Reset();
    void InitEqual (long baseNote, double baseFreq);

    /** 1 = tuning loaded; 0 = the file cannot be opened or holds no
        section; -1 = error (message in GetErr()). */
    long Read (const char* path);
    long Read (std::istream& in, CStringParser& parser);

    /** The scale note of a MIDI note. Throws std::out_of_range for a note
        outside the keyboard map. */
    long MapMIDI2Scale (long note) const;

    /** Frequency of scale note n in Hz; throws std::out_of_range outside 0..127. */
    double GetMIDINoteFreqHz (long note) const { return m_frequencies.at (static_cast<size_t> (note)); }
    const std::array<double, 128>& GetFrequencyTable() const { return m_frequencies; }
    const std::array<std::int64_t, 128>& GetKeyboardMap() const { return m_keyboardMap; }
    std::int64_t GetLoopSize() const { return m_loopSize; }
    const CErr& GetErr() const { return m_err; }
    const std::string& GetLastError() const { return m_err.GetLastError(); }
    std::int64_t GetLineNumber() const { return m_lineNumber; }
    std::int64_t GetBaseNote() const { return m_baseNote; }
    double GetBaseFreqHz() const { return m_baseFreq; }
    const std::vector<CFormula>& GetFormulas() const { return m_formulas; }
    const std::vector<CMIDIChannelRange>& GetMIDIChannelsAssignment() const { return m_channels; }

    const std::string& GetFormat() const { return m_format; }
    std::int64_t GetFormatVersion() const { return m_formatVersion; }
    const std::string& GetFormatSpecs() const { return m_formatSpecs; }
    const std::string& GetName() const { return m_name; }
    const std::string& GetDate() const { return m_date; }
    const std::vector<std::string>& GetKeywords() const { return m_keywords; }
    const std::vector<std::string>& GetCompositions() const { return m_compositions; }
    /** An "Info" text by its key name ("Name", "Author", ...); empty when unknown. */
    std::string GetInfoText (const std::string& key) const;

    /** Replaces the channel assignment from a list like "1-4, 9"; false
        (with the message set) on a bad piece. */
    bool SetMIDIChannelsAssignment (const std::string& list);

    static std::vector<std::string> m_vstrSections;
    static std::vector<std::string> m_vstrKeys;

    static int FindSection (const std::string& name);
    /** Key number of a lower-case key; for "note"/"keyboard" keys also the
        note index. */
    static int FindKey (const std::string& key, long& index);

private:
    bool SetInfoKey (int key, const std::string& value);
    bool ReadKey (int mode, int key, long index, const std::string& value, std::vector<std::int64_t>& tuningCents,
                  std::vector<double>& exactCents, double& exactBase, long& highestExact);
    void RebuildFormulasFromCents (const std::vector<double>& cents);
    long Fail (const std::string& message);

    CErr m_err;
    std::int64_t m_lineNumber = 0;
    std::string m_name, m_id, m_filename, m_author, m_location, m_contact, m_editor, m_editorSpecs, m_description;
    std::vector<std::string> m_keywords;
    std::string m_history, m_geography, m_instrument;
    std::vector<std::string> m_compositions;
    std::string m_comments;
    std::string m_format;
    std::int64_t m_formatVersion = 0;
    std::string m_formatSpecs;
    std::vector<CMIDIChannelRange> m_channels;
    std::string m_date;
    std::int64_t m_baseNote = 69;
    double m_baseFreq = 440.0;
    std::array<double, 128> m_frequencies {};
    std::vector<CFormula> m_formulas;
    std::array<std::int64_t, 128> m_keyboardMap {};
    std::int64_t m_loopSize = 0;
};

/** Text helpers of the reader. */
namespace strx
{
std::string Trim (const std::string& text);
std::string ToLower (std::string text);
/** Removes the quotes and unescapes; false when not quoted. */
bool EvalString (const std::string& value, std::string& out);
std::string Unescape (const std::string& text);
/** "(note, frequency)"; on failure returns false with the message. */
bool EvalFunctionParam (const std::string& value, long& note, double& frequency, std::string& error);
} // namespace strx
} // namespace TUN
} // namespace VDSP
