#pragma once

#include "foundation/VXMLFileIO.h"

namespace VFoundation
{
class SColour;
class VColour;
class VImage;
struct SRect;
struct SPoint;

/** Reads and writes objects as XML: one element per object, named after its
    class, with its "name", its "version" (2 or more) and its own attributes
    and children. One SerializeAsXML per class serves both directions. */
class VXMLFile : public VObject
{
    V_DECLARE_CLASS (VXMLFile)

    VXMLFile (VClass* cls = nullptr);
    VXMLFile (IXMLFileIO::eMode mode, const char* path, const char* rootName, const char* rootAttributes,
              VClass* cls = nullptr);
    ~VXMLFile() override;

    VXMLFile (const VXMLFile&) = delete;
    VXMLFile& operator= (const VXMLFile&) = delete;

    VObject* Copy() const override;

    // Opening and closing
    virtual bool Clear();
    virtual bool OpenFileForRead (const char* path, const char* rootName);
    virtual bool LoadFile (const char* path, const unsigned char* data, size_t length, const char* rootName);
    virtual bool ParseData (const char* data, size_t length, const char* rootName);
    virtual bool OpenFileForWrite (const char* path, const char* rootName, const char* rootAttributes);
    virtual bool WriteFileToString (VString& target, const char* rootName);
    virtual bool ReadFileFromString (VString& source, const char* rootName);
    virtual bool CloseFile();

    // Cursor
    virtual bool OpenChildren();
    virtual bool CloseChildren();
    virtual bool OpenFirstChild();
    virtual bool OpenNextSibling();
    virtual bool OpenFirstChildElement (const char* name, const char* attributes);
    virtual bool OpenNextSiblingElement (const char* name);
    virtual bool OpenChildElement (const char* name, bool& first);
    virtual bool OpenFirstChildElement (const char* elementName, const char* nameAttribute, const char* attributes);
    virtual bool OpenNextSiblingElement (const char* elementName, const char* nameAttribute);
    virtual const char* GetNodeName() const;
    virtual bool OpenFirstChildText();
    virtual bool OpenNextSiblingText();
    virtual bool CloseChild();

    virtual bool ReadAttribute (const char* name, const char*& value);
    virtual bool WriteAttribute (const char* name, const char* value);
    virtual bool ReadText (const char*& text);
    virtual bool WriteText (const char* text);
    virtual int GetLevel() const;
    virtual int GetMode() const;
    virtual bool IsValid() const;
    virtual int GetNodeType();

    // Typed attributes
    virtual bool WriteAttribute (const char* name, const VString& v);
    virtual bool WriteAttribute (const char* name, int v);
    virtual bool WriteAttribute (const char* name, unsigned int v);
    virtual bool WriteAttribute (const char* name, unsigned long long v);
    virtual bool WriteAttribute (const char* name, unsigned short v);
    virtual bool WriteAttribute (const char* name, short v);
    virtual bool WriteAttribute (const char* name, char v);
    virtual bool WriteAttribute (const char* name, unsigned char v);
    virtual bool WriteAttribute (const char* name, float v);
    virtual bool WriteAttribute (const char* name, double v);
    virtual bool WriteAttribute (const char* name, bool v);
    virtual bool WriteAttribute (const char* name, long long v);

    virtual bool ReadAttribute (const char* name, VString& v);
    virtual bool ReadAttribute (const char* name, VString& v, const VString& d);
    virtual bool ReadAttribute (const char* name, unsigned int& v);
    virtual bool ReadAttribute (const char* name, int& v);
    virtual bool ReadAttribute (const char* name, unsigned int& v, unsigned int d);
    virtual bool ReadAttribute (const char* name, int& v, int d);
    virtual bool ReadAttribute (const char* name, unsigned long long& v);
    virtual bool ReadAttribute (const char* name, unsigned short& v);
    virtual bool ReadAttribute (const char* name, unsigned short& v, unsigned short d);
    virtual bool ReadAttribute (const char* name, short& v);
    virtual bool ReadAttribute (const char* name, short& v, short d);
    virtual bool ReadAttribute (const char* name, char& v);
    virtual bool ReadAttribute (const char* name, char& v, char d);
    virtual bool ReadAttribute (const char* name, unsigned char& v);
    virtual bool ReadAttribute (const char* name, unsigned char& v, unsigned char d);
    virtual bool ReadAttribute (const char* name, float& v);
    virtual bool ReadAttribute (const char* name, float& v, float d);
    virtual bool ReadAttribute (const char* name, double& v);
    virtual bool ReadAttribute (const char* name, double& v, double d);
    virtual bool ReadAttribute (const char* name, bool& v);
    virtual bool ReadAttribute (const char* name, bool& v, bool d);
    virtual bool ReadAttribute (const char* name, long long& v);
    virtual bool ReadAttribute (const char* name, long long& v, long long d);

    virtual bool SerializeAttribute (const char* name, VString& v, const VString& d);
    virtual bool SerializeAttribute (const char* name, unsigned int& v);
    virtual bool SerializeAttribute (const char* name, unsigned int& v, unsigned int d);
    virtual bool SerializeAttribute (const char* name, int& v);
    virtual bool SerializeAttribute (const char* name, int& v, int d);
    virtual bool SerializeAttribute (const char* name, unsigned short& v);
    virtual bool SerializeAttribute (const char* name, unsigned short& v, unsigned short d);
    virtual bool SerializeAttribute (const char* name, short& v);
    virtual bool SerializeAttribute (const char* name, short& v, short d);
    virtual bool SerializeAttribute (const char* name, char& v);
    virtual bool SerializeAttribute (const char* name, char& v, char d);
    virtual bool SerializeAttribute (const char* name, unsigned char& v);
    virtual bool SerializeAttribute (const char* name, unsigned char& v, unsigned char d);
    virtual bool SerializeAttribute (const char* name, float& v);
    virtual bool SerializeAttribute (const char* name, float& v, float d);
    virtual bool SerializeAttribute (const char* name, double& v);
    virtual bool SerializeAttribute (const char* name, double& v, double d);
    virtual bool SerializeAttribute (const char* name, bool& v);
    virtual bool SerializeAttribute (const char* name, bool& v, bool d);
    virtual bool SerializeAttribute (const char* name, long long& v);
    virtual bool SerializeAttribute (const char* name, long long& v, long long d);
    /** VString without a default: written always, read when present. */
    bool SerializeAttribute (const char* name, VString& v);

    virtual bool ReadBoolFlagAttribute (const char* name, unsigned int& flags, unsigned int mask, bool defaultValue);
    virtual bool WriteBoolFlagAttribute (const char* name, const unsigned int& flags, unsigned int mask,
                                         bool defaultValue);
    virtual bool SerializeBoolFlagAttribute (const char* name, unsigned int& flags, unsigned int mask,
                                             bool defaultValue);
    virtual bool SerializeBoolAttribute (const char* name, bool& value, bool defaultValue);
    virtual bool SerializeColourAttribute (const char* name, SColour& colour, const SColour& defaultColour);
    virtual bool ReadImageAttribute (const char* name, VImage*& image);
    virtual bool WriteImageAttribute (const char* name, VImage* image);
    virtual bool SerializeImageAttribute (const char* name, VImage*& image);
    virtual bool ReadRectAttribute (const char* name, SRect& rect);
    virtual bool WriteRectAttribute (const char* name, SRect& rect);
    virtual bool SerializeRectAttribute (const char* name, SRect& rect);
    virtual bool ReadPointAttribute (const char* name, SPoint& point);
    virtual bool WritePointAttribute (const char* name, SPoint& point);
    virtual bool SerializePointAttribute (const char* name, SPoint& point);

    virtual bool SerializeEnumAttribute (const char* name, int& value, int count, const char** names);
    virtual bool SerializeEnumAttribute (const char* name, int& value, int count, const char** names,
                                         int defaultValue);
    virtual bool ReadEnumAttribute (const char* name, int& value, int count, const char** names);
    virtual bool WriteEnumAttribute (const char* name, int value, int count, const char** names);

    virtual bool ReadObject (const char* name, VObject& object);
    virtual bool WriteObject (const char* name, const VObject& object);
    virtual bool SerializeObject (const char* name, VObject& object);
    virtual bool SerializeObjects (const char* baseName, VObject** objects, int count);
    virtual bool ReadObjects (const char* baseName, VObject** objects, int count);
    virtual bool WriteObjects (const char* baseName, VObject** objects, int count);
    virtual bool ReadObject (const char* name, VObject* object);
    virtual bool CanReadObject (const char* name, VClass* cls);
    virtual bool WriteObject (const char* name, const VObject* object);
    virtual bool SerializeObject (const char* name, VObject* object);
    /** A new object (one reference for the caller) of the class the matching
        child element names, read from it; null when none. */
    virtual VObject* ReadAndCreateObject (const char* name, VClass* baseClass);

    virtual const char* GetErrorStr();
    virtual bool IsLoading() const;
    virtual bool IsSaving() const;

    /** The backend (for code that walks the document itself). */
    VXMLFileIOTinyXml& Backend() const { return *m_io; }

    static VColour* ms_tempXMLIOCol;

private:
    const char* attributeText (const char* name) const;
    template <class Fn>
    bool forEachElementChild (Fn&& fn);

    std::int32_t m_error = 0;
    VXMLFileIOTinyXml* m_io = nullptr;
};
} // namespace VFoundation
