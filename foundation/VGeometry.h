#pragma once

#include "foundation/VString.h"

namespace VFoundation
{
/** Integer point. */
struct SPoint
{
    int x = 0;
    int y = 0;

    /** "[x:%li y:%li]"; false (and "") when it does not fit in `capacity`. */
    bool PointToString (char* out, int capacity) const;
    /** The bracketed form; on failure (0, 0) and false; null text: unchanged. */
    bool PointFromString (const char* text);
};

/** Integer size. */
struct SSize
{
    int width = 0;
    int height = 0;
};

/** Integer rectangle: origin, then size. */
struct SRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool RectToString (char* out, int capacity) const;
    /** The bracketed form, or any text holding four integers. */
    bool RectFromString (const char* text);
};

class VPoint : public VObject
{
    V_DECLARE_CLASS (VPoint)

    VPoint (VClass* cls = nullptr);
    VPoint (int x, int y, VClass* cls = nullptr);
    VPoint (const SPoint& p, VClass* cls = nullptr);

    VObject* Copy() const override;
    void Serialize (VAIFile& file) override;
    void SerializeAsXML (VXMLFile& file) override;
    bool IsEqual (const VObject& other) const override;

    virtual void GetDescription (VString& out) const;
    virtual VString* GetPointAsString() const;
    virtual void SetPointFromString (const VString& text);

    SPoint m_point;
};

class VSize : public VObject
{
    V_DECLARE_CLASS (VSize)

    VSize (VClass* cls = nullptr);
    VSize (const SSize& s, VClass* cls = nullptr);

    VObject* Copy() const override;
    void Serialize (VAIFile& file) override;
    void SerializeAsXML (VXMLFile& file) override;
    bool IsEqual (const VObject& other) const override;
    virtual void GetDescription (VString& out) const;

    SSize m_size;
};

class VRect : public VObject
{
    V_DECLARE_CLASS (VRect)

    VRect (VClass* cls = nullptr);
    VRect (int x, int y, int width, int height, VClass* cls = nullptr);

    VObject* Copy() const override;
    void Serialize (VAIFile& file) override;
    void SerializeAsXML (VXMLFile& file) override;
    bool IsEqual (const VObject& other) const override;
    virtual void GetDescription (VString& out) const;

    SRect m_rect;
};
} // namespace VFoundation
