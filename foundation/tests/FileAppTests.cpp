#include "FoundationTestSupport.h"

#include "foundation/VApp.h"
#include "foundation/VData.h"
#include "foundation/VFile.h"

#include "tests/support/TestEnvironment.h"

#include <fstream>
#include <sys/stat.h>

using namespace VFoundation;

namespace
{
class Files : public kavi::test::FoundationTest
{
protected:
    std::string at (const char* name) const { return folder.getChildFile (name).getFullPathName().toStdString(); }
    void touch (const char* name, const std::string& content = "")
    {
        std::ofstream out (at (name));
        out << content;
    }
    static std::vector<std::string> namesOf (const VObjectRef<VFileInfoArray>& list)
    {
        std::vector<std::string> out;
        for (int i = 0; i < list->Count(); ++i)
            out.push_back (list->TypedObjectAtIndex (i)->filename.CString());
        return out;
    }

    juce::File folder = kavi::test::makeScratchFolder ("files");
};
} // namespace

TEST_F (Files, ListingsFilterSkipAndSort)
{
    touch (".hidden");
    touch ("._x.wav");
    touch ("a.WAV");
    touch ("b.wav");
    touch ("Banana");
    touch ("apple");
    ::mkdir (at ("c.wav").c_str(), 0755);
    const auto dir = at ("");

    auto wav = VFileManager::DirectoryContentsAtPath (dir.c_str(), "wav", true, false, false, false);
    EXPECT_EQ (namesOf (wav), (std::vector<std::string> { "a.WAV", "b.wav" }));
    auto withDirs = VFileManager::DirectoryContentsAtPath (dir.c_str(), "wav", true, false, true, false);
    EXPECT_EQ (namesOf (withDirs), (std::vector<std::string> { "c.wav", "a.WAV", "b.wav" }));
    auto all = VFileManager::DirectoryContentsAtPath (dir.c_str(), nullptr, true, false, false, true);
    EXPECT_EQ (namesOf (all), (std::vector<std::string> { "c.wav", ".hidden", "a.WAV", "apple", "b.wav", "Banana" }));

    auto prefixed = VFileManager::DirectoryContentsAtPathEx (dir.c_str(), "a", nullptr, true, true);
    ASSERT_EQ (prefixed->Count(), 2);  // apple, and a.WAV; never the folder
    EXPECT_EQ (prefixed->TypedObjectAtIndex (0)->filename.CString(), at ("a.WAV"));

    auto ofFile = VFileManager::DirectoryContentsAtPath (at ("apple").c_str(), nullptr, true, false, false, false);
    ASSERT_TRUE (ofFile);
    EXPECT_EQ (ofFile->Count(), 0);
}

TEST_F (Files, RecursiveListingIsDepthFirstWithFullPaths)
{
    ::mkdir (at ("one").c_str(), 0755);
    ::mkdir (at ("one/two").c_str(), 0755);
    ::mkdir (at ("zeta").c_str(), 0755);
    touch ("top.wav");
    touch ("one/mid.wav");
    touch ("one/two/low.wav");
    touch ("zeta/z.wav");
    auto list = VFileManager::DirectoryContentsAtPathRecursive (at ("").c_str(), "wav", true, false, false);
    EXPECT_EQ (namesOf (list), (std::vector<std::string> { at ("top.wav"), at ("one/mid.wav"), at ("one/two/low.wav"),
                                                           at ("zeta/z.wav") }));
}

TEST_F (Files, QueriesLengthsRemovalAndCreation)
{
    touch ("empty");
    touch ("data", "12345");
    bool isDir = true;
    EXPECT_FALSE (VFileManager::FileExistsAtPath ("", &isDir));
    EXPECT_TRUE (isDir);  // untouched
    EXPECT_TRUE (VFileManager::FileExistsAtPath (at ("data").c_str(), &isDir));
    EXPECT_FALSE (isDir);
    EXPECT_TRUE (VFileManager::FileExistsAtPath (at ("").c_str(), &isDir));
    EXPECT_TRUE (isDir);
    EXPECT_FALSE (VFileManager::DirectoryExistsAtPath (nullptr));

    EXPECT_EQ (VFileManager::LengthInBytesOfFileAtPath (VString ("")), -1);
    EXPECT_EQ (VFileManager::LengthInBytesOfFileAtPath (VString (at ("nope").c_str())), -2);
    EXPECT_EQ (VFileManager::LengthInBytesOfFileAtPath (VString (at ("empty").c_str())), 0);

    auto contents = VFileManager::ContentsAtPath (at ("data").c_str());
    ASSERT_TRUE (contents);
    EXPECT_EQ (contents->Length(), 5u);
    EXPECT_FALSE (VFileManager::ContentsAtPath (at ("nope").c_str()));

    ::mkdir (at ("sub").c_str(), 0755);
    EXPECT_FALSE (VFileManager::RemoveFileAtPath (VString (at ("sub").c_str())));
    EXPECT_TRUE (VFileManager::DirectoryExistsAtPath (at ("sub").c_str()));
    EXPECT_TRUE (VFileManager::RemoveFileAtPath (VString (at ("empty").c_str())));

    const mode_t oldMask = ::umask (022);
    EXPECT_TRUE (VFileManager::CreateFullDirectoryAtPathWithAttributes (VString (at ("x/y/z").c_str()), 0755));
    EXPECT_TRUE (VFileManager::CreateFullDirectoryAtPathWithAttributes (VString (at ("x/y/z").c_str()), 0755));
    struct stat st {};
    ASSERT_EQ (::stat (at ("x/y").c_str(), &st), 0);
    EXPECT_EQ (st.st_mode & 0777, 0755u);
    EXPECT_EQ (::umask (oldMask), 022u);  // the process umask was left alone

    kavi::test::ScopedCapturingLog log;
    EXPECT_FALSE (VFileManager::CreateFullDirectoryAtPathWithAttributes (VString (at ("data/below").c_str()), 0755));
    EXPECT_TRUE (log->contains ("Failed to create directory"));
}

TEST_F (Files, FileObjectsAndInfoRecords)
{
    touch ("lines", "first\nsecond");
    VFile f;
    ASSERT_TRUE (f.OpenForReading (at ("lines").c_str()));
    EXPECT_FALSE (f.OpenForReading (at ("lines").c_str()));
    EXPECT_EQ (f.GetLength(), 12);
    SString line;
    EXPECT_TRUE (f.ReadLine (line));
    EXPECT_STREQ (line.CString(), "first\n");
    EXPECT_TRUE (f.ReadLine (line));
    EXPECT_STREQ (line.CString(), "second");
    EXPECT_FALSE (f.ReadLine (line));
    EXPECT_STREQ (line.CString(), "second");

    VFileInfo folderInfo (at ("").c_str());
    EXPECT_FALSE (folderInfo.isDirectory);
    EXPECT_TRUE (folderInfo.isReadable);
    EXPECT_FALSE (folderInfo.isWritable);
    VFileInfo fileInfo (at ("lines").c_str());
    EXPECT_EQ (fileInfo.lengthInBytes, 12);
    EXPECT_GT (fileInfo.modificationDate, 0);
    VFileInfo copy (at ("lines").c_str());
    EXPECT_TRUE (copy.IsEqual (fileInfo));
    copy.isHidden = true;
    EXPECT_FALSE (copy.IsEqual (fileInfo));

    VResource::PushNamespace (VString ("first"));
    VResource::PushNamespace (VString ("second"));
    VResource::PopNamespace();
    EXPECT_STREQ (VResource::TopNamespace()->CString(), "first");
    VResource::PopNamespace();
    EXPECT_EQ (VResource::m_veNamespaceStack, nullptr);
}

//==============================================================================
TEST_F (Files, ApplicationIdentityAndFolders)
{
    VApp::ResetBundleForTesting();
    VApp::Bundle bundle { "com.Morvantix.Rodev", nullptr };
    VApp::SetModuleBundleRef (&bundle);
    EXPECT_STREQ (VApp::GetManufacturerName(), "Morvantix");
    EXPECT_STREQ (VApp::GetModuleName(), "Rodev");
    EXPECT_STREQ (VApp::GetModuleGlobalString (VApp::kManufacturerSlashModule), "Morvantix/Rodev");
    const std::string dataFolder = VApp::GetModuleGlobalString (VApp::kUserDataFolder);
    EXPECT_EQ (dataFolder, kavi::test::getTemporaryHome().getChildFile (".local/share/Morvantix/Rodev")
                               .getFullPathName().toStdString());
    struct stat st {};
    ASSERT_EQ (::stat (dataFolder.c_str(), &st), 0);
    EXPECT_EQ (st.st_mode & 0777, 0700u);

    VApp::SetModuleVersion (130, 2, 3, 4);
    EXPECT_STREQ (VApp::GetModuleVersionString(), "2.2.3.4");

    VApp::UninitGlobalStringTable();
    EXPECT_THROW (VApp::GetModuleName(), int);
    VApp::ResetBundleForTesting();
    VApp::Bundle oneDot { "com.x", nullptr };
    VApp::SetModuleBundleRef (&oneDot);
    EXPECT_THROW (VApp::GetManufacturerName(), int);
    VApp::UninitGlobalStringTable();

    VString* a = VApplicationFolders::GetTempFolder();
    VString* b = VApplicationFolders::GetTempFolder();
    EXPECT_STREQ (a->CString(), b->CString());
    EXPECT_NE (std::string (a->CString()).find ("Morvantix_Temp."), std::string::npos);
    EXPECT_TRUE (VFileManager::DirectoryExistsAtPath (a->CString()));
    a->Release();
    b->Release();
}
