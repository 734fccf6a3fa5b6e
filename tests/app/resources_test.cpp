// What the built program carries: manifest, icon and version block, read back from the exe.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tools/uidriver/UiDriver.h"

namespace {
std::string InstallerPath() { return uidriver::BuildTreePath("app\\VeltraDRMSetup.exe"); }

class ProgramResources : public ::testing::Test {
 protected:
  void SetUp() override {
    // LOAD_LIBRARY_AS_DATAFILE maps the exe only to read its resources, and none of its code runs;
    // a missing build fails every test here.
    module_ = LoadLibraryExA(InstallerPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }
  // Returns a resource's bytes or, when there is none, an empty string; SizeofResource gives the
  // exact length because resource data need not end in a zero.
  std::string Resource(const char* name, const char* type) {
    HRSRC found = FindResourceA(module_, name, type);
    if (!found) return {};
    const char* data = static_cast<const char*>(LockResource(LoadResource(module_, found)));
    return std::string(data, SizeofResource(module_, found));
  }
  HMODULE module_ = nullptr;
};

TEST_F(ProgramResources, ManifestAsksForAdministratorAndNothingElse) {
  // Resource 1 of type 24 (RT_MANIFEST) is the manifest Windows applies to a process's exe.
  const std::string manifest = Resource(MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
  ASSERT_FALSE(manifest.empty());
  for (const char* must : {"version=\"1.0.0.0\"", "processorArchitecture=\"*\"", "name=\"UACAwareApplication\"",
                           "type=\"win32\"", "level=\"requireAdministrator\""}) {
    EXPECT_NE(manifest.find(must), std::string::npos) << must;
  }
  // These searches require that the manifest declares no dependent assembly, no Common Controls
  // version and no compatibility section.
  EXPECT_EQ(manifest.find("dependency"), std::string::npos);
  EXPECT_EQ(manifest.find("Common-Controls"), std::string::npos);
  EXPECT_EQ(manifest.find("compatibility"), std::string::npos);
}

TEST_F(ProgramResources, MainIconIsOne48PixelImageOf32Bits) {
  const std::string group = Resource("MAINICON", MAKEINTRESOURCEA(14));  // RT_GROUP_ICON
  // A group-icon directory is a 6-byte header (reserved, type, count) followed by 14-byte entries,
  // so one entry needs at least 20 bytes.
  ASSERT_GE(group.size(), 6u + 14u);
#pragma pack(push, 2)
  // Two-byte packing keeps the entry at its stored 14 bytes; natural alignment would round it up
  // to 16.
  struct GroupEntry { BYTE width, height, colors, reserved; WORD planes, bit_count; DWORD bytes; WORD id; };
#pragma pack(pop)
  const WORD count = *reinterpret_cast<const WORD*>(group.data() + 4);
  ASSERT_EQ(count, 1);
  const auto* entry = reinterpret_cast<const GroupEntry*>(group.data() + 6);
  EXPECT_EQ(entry->width, 48);
  EXPECT_EQ(entry->height, 48);
  EXPECT_EQ(entry->bit_count, 32);
}

TEST_F(ProgramResources, VersionBlockIsChinesePrcInCodePage936) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(InstallerPath().c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoA(InstallerPath().c_str(), 0, size, block.data()));

  WORD* translation = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
  ASSERT_GE(length, 4u);
  // Language 0x0804 (Chinese, PRC) with code page 936 names the string table 080403A8 queried
  // below, since 0x03A8 is 936.
  EXPECT_EQ(translation[0], 0x0804);
  EXPECT_EQ(translation[1], 936);

  struct Value { const char* name; const char* text; };
  const Value values[] = {
      {"FileVersion", "1.20.2.1"}, {"ProductVersion", "1.20.0.0"}, {"ProductName", "VLTDRM"},
      {"FileDescription", "DRM"},  {"Comments", "VeltraDRM"},      {"CompanyName", "Veltrasoft"},
      {"InternalName", "VltClient"}, {"OriginalFilename", "VltClient.exe"},
  };
  for (const Value& v : values) {
    char* text = nullptr;
    const std::string path = std::string("\\StringFileInfo\\080403A8\\") + v.name;
    ASSERT_TRUE(VerQueryValueA(block.data(), path.c_str(), reinterpret_cast<void**>(&text), &length)) << v.name;
    EXPECT_STREQ(text, v.text) << v.name;
  }
}

TEST_F(ProgramResources, ProductPictureIsA108PixelPngWithAlpha) {
  const std::string png = Resource("PRODUCTPICTURE", MAKEINTRESOURCEA(10));  // RT_RCDATA
  // 33 bytes cover the signature and the whole IHDR chunk: 8 + 4 length + 4 type + 13 data + 4
  // CRC.
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // PNG integers are big-endian, and the IHDR length and type fill bytes 8 to 15, so the width
  // lies at 16 and the height at 20.
  auto be32 = [&](std::size_t at) {
    return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  EXPECT_EQ(be32(16), 108u);
  EXPECT_EQ(be32(20), 108u);
  EXPECT_EQ(png[24], 8);  // bits per channel
  EXPECT_EQ(png[25], 6);  // RGBA
}
}  // namespace
