#include "FoundationTestSupport.h"

#include "foundation/VXMLDocument.h"
#include "foundation/VXMLFileIO.h"

#include "tests/support/TestEnvironment.h"

#include <fstream>

using namespace VFoundation;

namespace
{
class XmlDocument : public kavi::test::FoundationTest
{
protected:
    VString write (const char* name, const std::string& text)
    {
        const auto p = folder.getChildFile (name).getFullPathName().toStdString();
        std::ofstream out (p);
        out << text;
        return VString (p.c_str());
    }

    static std::vector<std::string> names (const VXMLNodeList& list)
    {
        std::vector<std::string> out;
        for (const auto& n : list)
        {
            auto* e = n.Element();
            const auto* id = e->FindAttribute ("id");
            out.push_back (std::string (e->m_name.CString()) + (id != nullptr ? ":" + std::string (id->m_value.CString()) : ""));
        }
        return out;
    }

    juce::File folder = kavi::test::makeScratchFolder ("xmldocument");
};
} // namespace

TEST_F (XmlDocument, ReadsTopLevelNodesUnderRoot)
{
    VXMLDocument doc;
    EXPECT_STREQ (doc.m_root.m_name.CString(), "root");
    ASSERT_TRUE (doc.ReadFromFile (write ("a.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                                   "<!-- note --><svg w='1'><g id='x'>text</g></svg>")));
    EXPECT_STREQ (doc.m_root.m_name.CString(), "ROOT");
    ASSERT_EQ (doc.m_root.m_children.size(), 3u);
    auto* decl = static_cast<VXMLDeclaration*> (doc.m_root.m_children[0].get());
    ASSERT_EQ (decl->m_type, VXMLNode::kDeclaration);
    EXPECT_STREQ (decl->m_encoding.CString(), "UTF-8");
    EXPECT_STREQ (decl->m_standalone.CString(), "yes");
    EXPECT_EQ (doc.m_root.m_children[1]->m_type, VXMLNode::kComment);
    VXMLElement* svg = doc.m_root.m_children[2].Element();
    ASSERT_NE (svg, nullptr);
    EXPECT_EQ (svg->m_parent, &doc.m_root);

    VXMLDocument copy;
    copy = doc;
    EXPECT_EQ (copy.m_root.m_children.size(), 3u);
    EXPECT_NE (copy.m_root.m_children[2].get(), doc.m_root.m_children[2].get());

    VXMLDocument rejected;
    EXPECT_FALSE (rejected.ReadFromFile (write ("c.xml", "<a><b></a>")));
    EXPECT_STREQ (rejected.m_root.m_name.CString(), "root");  // unparsable: unchanged
    EXPECT_FALSE (rejected.ReadFromFile (write ("b.xml", "<!DOCTYPE svg><svg/>")));
}

TEST_F (XmlDocument, SelectorsSelectElements)
{
    VXMLDocument doc;
    ASSERT_TRUE (doc.ReadFromFile (write ("s.xml", "<svg><g id='lamp' on='1'><circle id='c1'/></g><g id='other'/>"
                                                   "<rect on='yes'/><g foo='on'/></svg>")));
    VXMLElement* svg = doc.m_root.m_children[0].Element();
    VXMLNodeList list;
    svg->GetFlatElementList (list, "g[id:lamp]", true, false);
    EXPECT_EQ (names (list), (std::vector<std::string> { "g:lamp" }));
    svg->GetFlatElementList (list, "g[id]", true, false);
    EXPECT_EQ (names (list), (std::vector<std::string> { "g:lamp", "g:other" }));
    svg->GetFlatElementList (list, "[on:yes]", true, false);
    EXPECT_EQ (names (list), (std::vector<std::string> { "rect" }));
    svg->GetFlatElementList (list, "g[:on]", true, false);  // tests the first attribute only
    EXPECT_EQ (names (list), (std::vector<std::string> { "g" }));
    svg->GetFlatElementList (list, "g[id", true, false);  // malformed: nothing changes, not even clear
    EXPECT_EQ (list.size(), 1u);
    doc.m_root.GetFlatElementList (list, nullptr, true, true);
    EXPECT_EQ (names (list), (std::vector<std::string> { "svg", "g:lamp", "circle:c1", "g:other", "rect", "g" }));

    svg->SetAttribute ("dup", "1");
    svg->NewChildAttribute ("dup", "2");
    svg->SetAttribute ("dup", "3");
    EXPECT_STREQ (static_cast<VXMLAttribute*> (svg->m_attributes[0].get())->m_value.CString(), "3");
    EXPECT_STREQ (static_cast<VXMLAttribute*> (svg->m_attributes[1].get())->m_value.CString(), "2");
}

TEST_F (XmlDocument, CssAttributesBecomeChildrenAndBack)
{
    VXMLElement e ("path");
    e.NewChildAttribute ("style", "fill:#000;stroke:none");
    e.NewChildAttribute ("d", "M0");
    e.MakeChildElementFromCSSAttribute ("style", false);
    ASSERT_EQ (e.m_attributes.size(), 1u);
    VXMLElement* style = e.m_children.back().Element();
    ASSERT_NE (style, nullptr);
    EXPECT_STREQ (style->FindAttribute ("stroke")->m_value.CString(), "none");
    e.MakeCSSAttributeFromChildElement ("style", false);
    EXPECT_TRUE (e.m_children.empty());
    EXPECT_STREQ (static_cast<VXMLAttribute*> (e.m_attributes.back().get())->m_value.CString(), "fill:#000;stroke:none");

    VXMLElement f ("g");
    f.NewChildAttribute ("style", "a:1;;b:2");
    f.NewChildAttribute ("other", "-x:1");
    f.MakeChildElementFromCSSAttribute ("style", false);
    EXPECT_EQ (f.m_children.back().Element()->m_attributes.size(), 1u);
    f.MakeChildElementFromCSSAttribute ("other", false);
    VXMLElement* other = f.m_children.back().Element();
    EXPECT_NE (other->FindAttribute ("MINUS-x"), nullptr);
    f.MakeCSSAttributeFromChildElement ("other", false);
    EXPECT_STREQ (f.FindAttribute ("other")->m_value.CString(), "-x:1");

    VXMLElement texts ("t");
    texts.NewChildText ("a");
    texts.NewChildComment ("c");
    texts.NewChildText ("b");
    VXMLNodeRef out;
    ASSERT_TRUE (texts.GetNthTextNode (1, out));
    EXPECT_STREQ (out.Text()->m_text.CString(), "b");
    EXPECT_FALSE (texts.GetNthTextNode (2, out));
}

TEST_F (XmlDocument, BackendCursorInReadAndWriteMode)
{
    VXMLFileIOTinyXml io;
    const char data[] = { '<', 'r', '>', 't', '1', '<', '!', '-', '-', 'c', '-', '-', '>', '<', 'I', 'T', 'E', 'M',
                          '/', '>', 't', '2', '<', '/', 'r', '>' };
    ASSERT_TRUE (io.ParseData (data, sizeof (data)));  // no terminating zero
    ASSERT_TRUE (io.OpenFirstChildElement ("R", nullptr));
    ASSERT_TRUE (io.OpenFirstChildElement ("item", nullptr));
    EXPECT_EQ (io.GetLevel(), 2);
    io.CloseChild();
    ASSERT_TRUE (io.OpenFirstChildText());
    const char* text = nullptr;
    EXPECT_TRUE (io.ReadText (text));
    EXPECT_STREQ (text, "t1");
    EXPECT_TRUE (io.OpenNextSiblingText());  // skips the comment and the element
    EXPECT_TRUE (io.ReadText (text));
    EXPECT_STREQ (text, "t2");
    EXPECT_FALSE (io.OpenNextSiblingText());
    EXPECT_FALSE (io.ParseData (data, 0));

    VString out;
    ASSERT_TRUE (io.WriteFileToString (out));
    ASSERT_TRUE (io.OpenFirstChildElement ("root", "a=1;b"));
    io.OpenChildren();
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE (io.OpenNextSiblingElement ("c"));
    EXPECT_EQ (io.GetLevel(), 2);
    EXPECT_TRUE (io.CloseChildren());
    EXPECT_EQ (io.GetLevel(), 1);
    EXPECT_TRUE (io.CloseFile());
    EXPECT_STREQ (out.CString(), "<root a=\"1\"><c /><c /></root>");
    EXPECT_FALSE (io.IsValid());
}

TEST_F (XmlDocument, DeeplyNestedInputIsRefused)
{
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<a>";
    VXMLFileIOTinyXml io;
    EXPECT_FALSE (io.ParseData (deep.data(), deep.size()));
    VXMLDocument doc;
    EXPECT_FALSE (doc.ReadFromFile (write ("deep.xml", deep)));
}
