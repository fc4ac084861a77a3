#pragma once

#include "foundation/VString.h"

namespace VFoundation
{
/** Path operations on texts; the host separator is '/'. */
struct VPath
{
    static char HostSeparator() { return '/'; }
    static void GetPathExtension (const SString& path, SString& ext);
    static bool CStringHasPathExtension (const char* path, const char* ext, bool ignoreCase);
    static void DeletePathExtension (SString& path);
    static void AppendPathExtension (SString& path, const SString& ext);
    static void AppendPathExtension (SString& path, const char* ext);
    static void DeleteLastPathComponent (SString& path);
    static void AppendPathComponent (SString& path, const char* component);
    static SString GetLastPathComponent (const SString& path);
    static SString MakePathFrom (const char* folder, const char* name);
};

/** The text of a URL, without parsing. */
class VURL : public VObject
{
    V_DECLARE_CLASS (VURL)

    VURL (VClass* cls = nullptr);
    VURL (const VURL& other);
    ~VURL() override;

    VObject* Copy() const override;
    bool IsEqual (const VObject& other) const override;
    virtual VURL& operator= (const VURL& other);
    virtual bool operator== (const VURL& other) const;

    VString& String() const { return *m_string; }
    void SetString (const char* text) { *m_string = text; }

private:
    VString* m_string = nullptr;
};

/** A point in time with second resolution. */
class VDate : public VObject
{
    V_DECLARE_CLASS (VDate)

    VDate (VClass* cls = nullptr);
    VDate (const VDate& other);

    virtual bool operator== (const VDate& other) const { return m_time == other.m_time; }
    virtual bool operator> (const VDate& other) const { return m_time > other.m_time; }
    virtual bool operator< (const VDate& other) const { return m_time < other.m_time; }
    virtual VDate& operator= (const VDate& other);

    std::int64_t Seconds() const { return m_time; }
    void SetSeconds (std::int64_t seconds) { m_time = seconds; }

    /** The current local time laid out as asctime does, without the final
        line feed: "Tue Dec  5 09:03:07 2026". */
    static VString* NowAsString();
    static VString* AsString (std::int64_t secondsSinceEpoch);

private:
    std::int64_t m_time = 0;
};

/** A start time and a duration. */
class VTimeRange : public VObject
{
    V_DECLARE_CLASS (VTimeRange)

    VTimeRange (VClass* cls = nullptr);
    VTimeRange (double startTime, double duration, VClass* cls = nullptr);

    VObject* Copy() const override;
    void Serialize (VAIFile& file) override;
    void SerializeAsXML (VXMLFile& file) override;
    bool IsEqual (const VObject& other) const override;

    double StartTime() const { return m_startTime; }
    double Duration() const { return m_duration; }
    void SetStartTime (double t) { m_startTime = t; }
    void SetDuration (double d) { m_duration = d; }

private:
    double m_startTime = 0.0;
    double m_duration = 0.0;
};
} // namespace VFoundation
