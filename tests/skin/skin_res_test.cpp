// Skin resources under Wine: the built-in list from the program's own resource, name lookups
// against files in the current and the program's folder, the file cache, and image strips.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "gfx/Png.h"
#include "skin/SkinRes.h"
#include "tests/support/PngBuilder.h"
#include "tests/support/TempFolder.h"

namespace {

using vlttest::Bytes;
using vlttest::Chunk;

// A PNG of 8-bit samples, one filter byte (none) per row.
Bytes MakePng(int w, int h, int colorType, const Bytes& samples, const Bytes& palette = {}, const Bytes& trns = {}) {
  const int channels = colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1;
  Bytes raw;
  for (int y = 0; y < h; ++y) {
    // Each scanline starts with filter byte 0 (None), so the deflated data is the samples exactly
    // as given. For example, w = 2 with colour type 2 gives rows of 1 + 6 bytes.
    raw.push_back(0);
    // Slices row y out of samples, which must hold at least w * h * channels bytes.
    raw.insert(raw.end(), samples.begin() + y * w * channels, samples.begin() + (y + 1) * w * channels);
  }
  // A palette or tRNS argument left empty is passed as an empty Bytes entry in the chunk list, in
  // place of a chunk.
  return vlttest::Png({Chunk("IHDR", vlttest::Header(std::uint32_t(w), std::uint32_t(h), 8, colorType)),
                       palette.empty() ? Bytes{} : Chunk("PLTE", palette),
                       trns.empty() ? Bytes{} : Chunk("tRNS", trns), Chunk("IDAT", vlttest::Deflate(raw)),
                       Chunk("IEND", {})});
}

// A 24-bit bitmap file of w x h pixels, all one colour.
Bytes MakeBmp(int w, int h) {
  // BMP rows are padded to a multiple of four bytes: w = 2 gives 6 bytes rounded up to 8, and w =
  // 4 gives exactly 12.
  const int stride = (w * 3 + 3) & ~3;
  // The 54-byte header is the 14-byte file header plus the 40-byte info header. It is zero-filled,
  // so compression, resolution and palette counts stay 0.
  Bytes out(54 + std::size_t(stride) * h, 0);
  auto le32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = std::uint8_t(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  // Total file size at offset 2, then the pixel-data offset (54) at 10 and the info-header size
  // (40) at 14.
  le32(2, std::uint32_t(out.size()));
  le32(10, 54);
  le32(14, 40);
  le32(18, std::uint32_t(w));
  // A positive height marks bottom-up rows, which cannot be told apart here because every pixel is
  // the same.
  le32(22, std::uint32_t(h));
  // Planes is 1 and bit count is 24; both are two-byte fields whose high bytes stay zero.
  out[26] = 1;
  out[28] = 24;
  // Every pixel and padding byte is 0x40, so each pixel reads back as 0xFF404040, as the
  // current-folder test expects.
  for (std::size_t i = 54; i < out.size(); ++i) out[i] = 0x40;
  return out;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // A fatal assertion inside a void helper only returns from WriteFile; the calling test carries
  // on after a failed open.
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Runs a test in a fresh, empty current folder and goes back afterwards.
class InTempFolder : public ::testing::Test {
 protected:
  // SetUp saves the current directory before switching into the temporary folder. If the switch
  // fails, the ASSERT skips the test body.
  void SetUp() override {
    char previous[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, previous);
    previous_ = previous;
    ASSERT_TRUE(SetCurrentDirectoryA(folder_.Path().c_str()));
  }
  // TearDown runs before the members are destroyed, so the previous folder is current again by the
  // time folder_ goes away.
  void TearDown() override { SetCurrentDirectoryA(previous_.c_str()); }
  std::string previous_;
  vlttest::TempFolder folder_{"vlt_skin_res"};
};

// A negative index means the name is not in the built-in list. Otherwise it returns a pointer to
// the list's own bitmap, which tests compare with lookup results to tell built-in images from file
// images.
TBitmap32* Builtin(const char* name) {
  const int i = SkinResManager()->IndexOfResImage(name);
  return i < 0 ? nullptr : &MlSkinResDM->MlSkinImageListMain.Bitmaps.Items(i).Bitmap();
}

// One item of the plain list the artwork generator writes beside the packed one: the images as
// they were drawn, which the program's unpacked images must equal pixel for pixel.
struct PlainImage {
  std::string name, drawMode, resampler;
  std::int32_t width = 0, height = 0;
  // Row-major, width * height 32-bit values, compared byte for byte with the unpacked bitmap's
  // Bits().
  std::vector<std::uint32_t> pixels;
};

// Reads the plain list: the 8-byte "VLTSKIN1" tag, a u32 count, and then per item three texts, a
// block length, width, height and width * height raw pixels. With no such resource it returns an
// empty list.
std::vector<PlainImage> PlainImagesOfThisTest() {
  std::vector<PlainImage> images;
  HRSRC found = FindResourceA(nullptr, "SKINIMAGESPLAIN", MAKEINTRESOURCEA(10) /* RT_RCDATA */);
  if (!found) return images;
  const auto* p = static_cast<const std::uint8_t*>(LockResource(LoadResource(nullptr, found)));
  const std::uint8_t* end = p + SizeofResource(nullptr, found);
  // memcpy reads the value in host byte order without needing p to be aligned.
  auto u32 = [&] {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    p += 4;
    return v;
  };
  auto text = [&] {
    // A text is a two-byte little-endian length followed by that many characters.
    const std::size_t n = std::size_t(p[0] | (p[1] << 8));
    std::string s(reinterpret_cast<const char*>(p + 2), n);
    p += 2 + n;
    return s;
  };
  // 12 is the 8-byte tag plus the 4-byte count. A shorter resource or a different tag yields an
  // empty list.
  if (end - p < 12 || std::memcmp(p, "VLTSKIN1", 8) != 0) return images;
  p += 8;
  // The count sizes the vector first, and each item is then filled in place in file order.
  images.resize(u32());
  for (PlainImage& image : images) {
    image.name = text();
    image.drawMode = text();
    image.resampler = text();
    u32();  // block length
    image.width = std::int32_t(u32());
    image.height = std::int32_t(u32());
    image.pixels.resize(std::size_t(image.width) * std::size_t(image.height));
    std::memcpy(image.pixels.data(), p, image.pixels.size() * 4);
    p += image.pixels.size() * 4;
  }
  // After the last item p must sit exactly at the end; a miscounted item leaves it short of or
  // past the end.
  EXPECT_EQ(p, end);
  return images;
}

// A packed list of one item: its name, draw mode, resampler, size and zlib stream.
Bytes PackedList(const std::string& drawMode, std::uint32_t w, std::uint32_t h, const Bytes& stream) {
  // "VLTSKIN2" followed by the item count 1 as a little-endian u32.
  Bytes out = {'V', 'L', 'T', 'S', 'K', 'I', 'N', '2', 1, 0, 0, 0};
  auto text = [&](const std::string& t) {
    // The length is written as a low byte and a zero high byte, which is only exact for texts
    // under 256 bytes, as every text here is.
    out.push_back(std::uint8_t(t.size()));
    out.push_back(0);
    out.insert(out.end(), t.begin(), t.end());
  };
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
  };
  // The name is always "dot" and the resampler always "TNearestResampler"; only the draw mode,
  // sizes and stream vary.
  text("dot");
  text(drawMode);
  text("TNearestResampler");
  u32(w);
  u32(h);
  // The stream length comes before the stream, so an empty stream leaves a length of 0 with
  // nothing after it.
  u32(std::uint32_t(stream.size()));
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

}  // namespace

TEST(BuiltInImages, ListFromTheProgramsResource) {
  CreateMlSkinResDM();
  ASSERT_NE(MlSkinResDM, nullptr);
  EXPECT_EQ(MlSkinResDM->Name, "MlSkinResDM");
  TMlSkinBitmapCollection& list = MlSkinResDM->MlSkinImageListMain.Bitmaps;
  // The list holds 84 entries, and a few indexes are checked against their names.
  ASSERT_EQ(list.Count(), 84);
  EXPECT_EQ(list.Items(0).ResID, "MlSkinCheckBox");
  EXPECT_EQ(list.Items(12).ResID, "MlSkinBtn_close");
  EXPECT_EQ(list.Items(33).ResID, "MlSkinTabDown");
  EXPECT_EQ(list.Items(39).ResID, "MlSkinBar_cur");
  EXPECT_EQ(list.Items(83).ResID, "icon");
  std::set<std::string> names;
  for (int i = 0; i < list.Count(); ++i) {
    TMlSkinBitmapItem& item = list.Items(i);
    // With 84 distinct normalized names, no two entries collide once normalized.
    names.insert(NormalizeImageName(item.ResID));
    // MlSkinTabDown is the only opaque entry; every other image blends.
    EXPECT_EQ(item.Bitmap().DrawMode, item.ResID == "MlSkinTabDown" ? dmOpaque : dmBlend) << item.ResID;
    EXPECT_EQ(item.Bitmap().Resampler, TResamplerKind::Nearest) << item.ResID;
    EXPECT_FALSE(item.Bitmap().Empty()) << item.ResID;
  }
  EXPECT_EQ(names.size(), 84u);

  struct Size {
    const char* name;
    int w, h;
  };
  // Strip widths are whole numbers of cells: close is 117 = 3 × 39, and the check box is 68 = 4 ×
  // 17.
  const Size sizes[] = {{"MlSkinCheckBox", 68, 17}, {"MlSkinBtn_close", 117, 19}, {"MlSkinBtn_mini", 84, 19},
                        {"MlSkinBtn_max", 84, 19},  {"MlSkinBtn_restore", 84, 19}, {"MlSkinFlatBtn", 66, 22},
                        {"MlSkinBar_base", 102, 13}, {"MlSkinBar_cur", 102, 13},  {"icon", 16, 16}};
  for (const Size& s : sizes) {
    const TBitmap32* b = Builtin(s.name);
    ASSERT_NE(b, nullptr) << s.name;
    EXPECT_EQ(b->Width(), s.w) << s.name;
    EXPECT_EQ(b->Height(), s.h) << s.name;
  }
  const TBitmap32* icon = Builtin("icon");
  for (int i = 0; i < 16 * 16; ++i) ASSERT_EQ(AlphaOf(icon->Bits()[i]), 255) << "icon pixel " << i;
  // The close button's first cell has a transparent ground, the others a filled one.
  const TBitmap32* close = Builtin("MlSkinBtn_close");
  // The same point (2, 17) is checked in each 39-pixel cell, at x offsets 0, 39 and 78.
  EXPECT_EQ(AlphaOf(close->Pixel(2, 17)), 0);
  EXPECT_EQ(AlphaOf(close->Pixel(39 + 2, 17)), 255);
  EXPECT_EQ(AlphaOf(close->Pixel(78 + 2, 17)), 255);
}

TEST(BuiltInImages, UnpackToThePixelsTheyWereDrawnWith) {
  CreateMlSkinResDM();
  TMlSkinBitmapCollection& list = MlSkinResDM->MlSkinImageListMain.Bitmaps;
  const std::vector<PlainImage> plain = PlainImagesOfThisTest();
  // Both lists must agree in length and order, because items are paired by index and their names
  // are checked next.
  ASSERT_EQ(int(plain.size()), list.Count());
  for (int i = 0; i < list.Count(); ++i) {
    TMlSkinBitmapItem& item = list.Items(i);
    const PlainImage& drawn = plain[std::size_t(i)];
    EXPECT_EQ(item.ResID, drawn.name);
    TBitmap32& bitmap = item.Bitmap();
    EXPECT_EQ(bitmap.DrawMode, drawn.drawMode == "dmBlend" ? dmBlend : dmOpaque) << drawn.name;
    EXPECT_EQ(ResamplerClassName(bitmap.Resampler), drawn.resampler) << drawn.name;
    ASSERT_EQ(bitmap.Width(), drawn.width) << drawn.name;
    ASSERT_EQ(bitmap.Height(), drawn.height) << drawn.name;
    // The size assertions above guarantee both buffers hold the same number of pixels before
    // memcmp.
    EXPECT_EQ(std::memcmp(bitmap.Bits(), drawn.pixels.data(), drawn.pixels.size() * 4), 0) << drawn.name;
  }
}

TEST(PackedImageList, RefusesDataThatDoesNotHoldTogether) {
  // One 1x1 item, then every shortening and a few lies about sizes.
  const Bytes pixel = {0x44, 0x33, 0x22, 0x11};
  // The bytes 44 33 22 11, read as a little-endian 32-bit value, become pixel 0x11223344.
  const Bytes good = PackedList("dmBlend", 1, 1, vlttest::Deflate(pixel));
  TMlSkinImageList list;
  ASSERT_TRUE(ReadSkinImageList(good.data(), good.size(), list));
  ASSERT_EQ(list.Bitmaps.Count(), 1);
  EXPECT_EQ(list.Bitmaps.Items(0).ResID, "dot");
  EXPECT_EQ(list.Bitmaps.Items(0).Bitmap().DrawMode, dmBlend);
  EXPECT_EQ(list.Bitmaps.Items(0).Bitmap().Pixel(0, 0), 0x11223344u);
  // Unpacked once: what is drawn into the image afterwards stays.
  list.Bitmaps.Items(0).Bitmap().SetPixel(0, 0, 0x55667788u);
  EXPECT_EQ(list.Bitmaps.Items(0).Bitmap().Pixel(0, 0), 0x55667788u);
  // Every proper prefix of the good list, including the empty one at n = 0, must be refused.
  for (std::size_t n = 0; n < good.size(); ++n) {
    const Bytes cut(good.begin(), good.begin() + std::ptrdiff_t(n));
    EXPECT_FALSE(ReadSkinImageList(cut.data(), cut.size(), list)) << n;
  }
  // Refused in turn: an unknown draw mode, a width one past kMaxSide, and two sides that are each
  // at the limit but are refused together.
  for (const Bytes& refused : {PackedList("dmXlend", 1, 1, vlttest::Deflate(pixel)),
                               PackedList("dmBlend", TBitmap32::kMaxSide + 1, 1, vlttest::Deflate(pixel)),
                               PackedList("dmBlend", TBitmap32::kMaxSide, TBitmap32::kMaxSide, vlttest::Deflate(pixel))})
    EXPECT_FALSE(ReadSkinImageList(refused.data(), refused.size(), list));
  EXPECT_EQ(list.Bitmaps.Count(), 1);  // nothing appended by a refused list

  // Pixels are only unpacked when asked for: a stream that gives too few or too many pixels,
  // or is damaged, leaves that image empty (drawing from it is skipped) and harms nothing else.
  Bytes damaged = vlttest::Deflate(pixel);
  damaged[damaged.size() - 1] ^= 0xFF;  // the stream's checksum
  // These four have valid headers, so the read succeeds: 1 × 2 needs 8 bytes but gets 4, 5 bytes
  // for a 1 × 1, a broken checksum, and an empty stream.
  for (const Bytes& bad : {PackedList("dmBlend", 1, 2, vlttest::Deflate(pixel)), PackedList("dmBlend", 1, 1, vlttest::Deflate({1, 2, 3, 4, 5})),
                           PackedList("dmBlend", 1, 1, damaged), PackedList("dmBlend", 1, 1, {})}) {
    // A fresh list each time, so Items(0) is the item just read.
    TMlSkinImageList one;
    ASSERT_TRUE(ReadSkinImageList(bad.data(), bad.size(), one));
    EXPECT_TRUE(one.Bitmaps.Items(0).Bitmap().Empty());
    // The failed unpack empties the pixels, but the draw mode from the header remains.
    EXPECT_EQ(one.Bitmaps.Items(0).Bitmap().DrawMode, dmBlend);
  }
}

TEST_F(InTempFolder, NamesAreTrimmedAndCaseBlind) {
  TBitmap32* icon = Builtin("icon");
  ASSERT_NE(icon, nullptr);
  // The fresh folder holds no file called icon, so every spelling must find the built-in image
  // despite surrounding blanks, tabs, line ends and case.
  for (const char* name : {"icon", "ICON", " icon ", "\ticon\r\n", "Icon"})
    EXPECT_EQ(SkinResManager()->GetSkinImage(name), icon) << '"' << name << '"';
  EXPECT_EQ(SkinResManager()->GetSkinImage("MlSkinBtn_nothing"), nullptr);
}

TEST_F(InTempFolder, EmptyOrBlankNamesResolveToNothingAtOnce) {
  int requests = 0;
  SkinResManager()->OnImageRequest = [&](TMlSkinResManager*, const std::string&, TBitmap32*&) { ++requests; };
  for (const char* name : {"", " ", "\t \r\n"}) EXPECT_EQ(SkinResManager()->GetSkinImage(name), nullptr);
  EXPECT_EQ(requests, 0);  // left at step one, before any file or list was looked at
  // A non-blank unknown name reaches the hook exactly once.
  SkinResManager()->GetSkinImage("no such image");
  EXPECT_EQ(requests, 1);
  // The hook is cleared because the manager returned by SkinResManager() outlives this test.
  SkinResManager()->OnImageRequest = nullptr;
}

TEST_F(InTempFolder, AFileInTheCurrentFolderWinsOverTheBuiltInImage) {
  // A file with no extension, holding a BMP, is found and decoded by its content. A 24-bit image
  // comes back with the opaque draw mode.
  WriteFile("icon", MakeBmp(2, 3));
  TBitmap32* fromFile = SkinResManager()->GetSkinImage("icon");
  ASSERT_NE(fromFile, nullptr);
  EXPECT_EQ(fromFile->Width(), 2);
  EXPECT_EQ(fromFile->Height(), 3);
  EXPECT_EQ(fromFile->Pixel(1, 2), 0xFF404040u);
  EXPECT_EQ(fromFile->DrawMode, dmOpaque);
  EXPECT_NE(fromFile, Builtin("icon"));
}

TEST_F(InTempFolder, TheProgramsFolderIsTriedLast) {
  char module[MAX_PATH];
  GetModuleFileNameA(nullptr, module, MAX_PATH);
  std::string besideProgram = module;
  // Cutting after the last backslash keeps the separator, leaving the program's folder plus the
  // new name.
  besideProgram = besideProgram.substr(0, besideProgram.rfind('\\') + 1) + "vlt_beside_program.png";
  WriteFile(besideProgram, MakePng(1, 1, 2, {1, 2, 3}));
  TBitmap32* image = SkinResManager()->GetSkinImage("vlt_beside_program.png");
  // The file is deleted before any assertion can end the test, so nothing is left beside the
  // program; the image is already in memory.
  DeleteFileA(besideProgram.c_str());
  ASSERT_NE(image, nullptr);
  // The RGB samples 1, 2, 3 become the opaque pixel 0xFF010203.
  EXPECT_EQ(image->Pixel(0, 0), 0xFF010203u);
  // The cache entry is found by the full path the file was loaded from.
  EXPECT_GE(SkinResManager()->IndexOfFileImage(besideProgram), 0);
}

TEST_F(InTempFolder, TheSameFileLoadsOnceAndStaysCached) {
  // Two RGBA pixels: red at alpha 128 and green at alpha 255. The first reads back as 0x80FF0000,
  // colour unchanged by its alpha.
  WriteFile("strip.png", MakePng(2, 1, 6, {255, 0, 0, 128, 0, 255, 0, 255}));
  int loads = 0;  // a load reports the new item by its path
  SkinResManager()->OnImageRequest = [&](TMlSkinResManager*, const std::string& name, TBitmap32*&) {
    if (name == "strip.png") ++loads;
  };
  TBitmap32* first = SkinResManager()->LoadFileImage("strip.png");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->DrawMode, dmBlend);
  EXPECT_EQ(first->Pixel(0, 0), 0x80FF0000u);
  EXPECT_EQ(loads, 1);
  // The file changes and then goes away: the cache neither notices nor reads it again.
  WriteFile("strip.png", MakePng(1, 1, 2, {9, 9, 9}));
  EXPECT_EQ(SkinResManager()->LoadFileImage("strip.png"), first);
  DeleteFileA("strip.png");
  EXPECT_EQ(SkinResManager()->LoadFileImage("strip.png"), first);
  EXPECT_EQ(SkinResManager()->LoadFileImage("STRIP.PNG "), first);  // cache names compare like the rest
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(first->Width(), 2);
  EXPECT_EQ(first->Pixel(0, 0), 0x80FF0000u);
  SkinResManager()->OnImageRequest = nullptr;
}

TEST_F(InTempFolder, ADamagedPngRaisesTheDecodersErrorAndIsNotCached) {
  // A 2 × 2 RGB image in which every sample is 7. Cutting 20 bytes removes the 12-byte IEND chunk
  // and 8 bytes from the end of IDAT.
  Bytes png = MakePng(2, 2, 2, Bytes(12, 7));
  png.resize(png.size() - 20);
  WriteFile("broken.png", png);
  // The decoder's PngError propagates out of GetSkinImage.
  EXPECT_THROW(SkinResManager()->GetSkinImage("broken.png"), PngError);
  EXPECT_EQ(SkinResManager()->IndexOfFileImage("broken.png"), -1);
  // Because the failed load left no cache entry, the next load reads the file again and throws
  // again.
  EXPECT_THROW(SkinResManager()->LoadFileImage("broken.png"), PngError);  // tried again, not cached
}

TEST(LoadPngWithAlpha, TransparencyRules) {
  struct Case {
    const char* what;
    Bytes png;
    bool transparent;
    std::vector<TColor32> pixels;
  };
  const Case table[] = {
      {"rgb, no tRNS", MakePng(2, 1, 2, {1, 2, 3, 4, 5, 6}), false, {0xFF010203, 0xFF040506}},
      {"rgb with a transparent colour", MakePng(2, 1, 2, {1, 2, 3, 4, 5, 6}, {}, {0, 4, 0, 5, 0, 6}), true,
       {0xFF010203, 0x00040506}},
      {"grey with alpha", MakePng(2, 1, 4, {10, 0, 20, 200}), true, {0x000A0A0A, 0xC8141414}},
      {"rgba", MakePng(1, 1, 6, {1, 2, 3, 4}), true, {0x04010203}},
      {"palette, one clear entry", MakePng(2, 1, 3, {0, 1}, {9, 9, 9, 7, 7, 7}, {0}), true, {0x00090909, 0xFF070707}},
      // A palette of several opacities keeps each entry's alpha.
      {"palette, several opacities", MakePng(2, 1, 3, {0, 1}, {9, 9, 9, 7, 7, 7}, {100, 200}), true,
       {0x64090909, 0xC8070707}},
      {"palette, all entries opaque", MakePng(1, 1, 3, {0}, {9, 9, 9}, {255}), false, {0xFF090909}},
  };
  for (const Case& c : table) {
    TMlSkinImage image;
    EXPECT_EQ(LoadPngWithAlpha(image, c.png.data(), c.png.size()), c.transparent) << c.what;
    // The pixel count is asserted before the loop indexes Bits().
    ASSERT_EQ(std::size_t(image.Width() * image.Height()), c.pixels.size()) << c.what;
    for (std::size_t i = 0; i < c.pixels.size(); ++i) EXPECT_EQ(image.Bits()[i], c.pixels[i]) << c.what << " " << i;
  }
}

TEST(ImageStrips, CellsOfTheCloseButton) {
  TPngPictures pictures;
  pictures.SetImage("MlSkinBtn_close");
  pictures.SetCount(3);
  ASSERT_NE(pictures.Picture(), nullptr);
  // 117 / 3 gives cells of 39 × 19.
  EXPECT_EQ(pictures.CellWidth(), 39);
  EXPECT_EQ(pictures.CellHeight(), 19);

  TBitmap32 cell;
  ASSERT_TRUE(pictures.GetPressedCell(&cell));
  EXPECT_EQ(cell.Width(), 39);
  EXPECT_EQ(cell.Height(), 19);
  EXPECT_EQ(cell.DrawMode, dmBlend);
  // Opaque pixels arrive unchanged; each blend pass makes a partly transparent one more opaque.
  const TBitmap32& strip = *pictures.Picture();
  for (int y = 0; y < 19; ++y)
    for (int x = 0; x < 39; ++x) {
      // The comparison reads from x offset 78, the third cell of the strip.
      const TColor32 s = strip.Pixel(78 + x, y), d = cell.Pixel(x, y);
      if (AlphaOf(s) == 255) ASSERT_EQ(d, s) << x << "," << y;
      else if (AlphaOf(s) == 0) ASSERT_EQ(AlphaOf(d), 0) << x << "," << y;
      else ASSERT_GE(AlphaOf(d), AlphaOf(s)) << x << "," << y;
    }

  int notices = 0;
  // The handler counts change notices on the target bitmap.
  cell.OnChange = [&](TBitmap32&) { ++notices; };
  ASSERT_TRUE(pictures.GetCell(0, &cell));
  EXPECT_EQ(notices, 1);  // held during the passes: one notice

  TBitmap32 untouched(5, 5);
  untouched.Clear(0xFF123456);
  // Index 3 is one past the last cell, and -1 and 100 are out of range too. These and a null
  // target return false and leave the target's size and pixels unchanged.
  for (int bad : {3, -1, 100}) EXPECT_FALSE(pictures.GetCell(bad, &untouched)) << bad;
  EXPECT_FALSE(pictures.GetCell(0, nullptr));
  EXPECT_EQ(untouched.Width(), 5);
  EXPECT_EQ(untouched.Pixel(4, 4), 0xFF123456u);

  // Multi-line mode stacks the cells vertically: the width becomes the whole strip and the height
  // is 19 / 3 rounded down.
  pictures.SetMultiLineMode(true);
  EXPECT_EQ(pictures.CellWidth(), 117);
  EXPECT_EQ(pictures.CellHeight(), 6);  // 19 div 3
  // Cell 2 starts at row 12, which is 2 × 6.
  ASSERT_TRUE(pictures.GetCell(2, &cell));
  EXPECT_EQ(cell.Height(), 6);
  // The expected pixel is strip pixel (0, 12) drawn eight times onto 0x00F4FFFF. The test requires
  // GetCell to give the same result as these passes.
  EXPECT_EQ(cell.Pixel(0, 0), [&] {
    TBitmap32 one(1, 1);
    one.Clear(0x00F4FFFF);
    for (int i = 0; i < 8; ++i) strip.DrawTo(one, 0, 0, {0, 12, 1, 13});
    return one.Pixel(0, 0);
  }());

  // A count of 0 gives zero cell sizes and GetCell fails rather than splitting.
  pictures.SetCount(0);
  EXPECT_EQ(pictures.CellWidth(), 0);
  EXPECT_EQ(pictures.CellHeight(), 0);
  EXPECT_FALSE(pictures.GetCell(0, &cell));
}

TEST(ImageStrips, CheckBoxSplitsIntoFourCells) {
  TPngPictures pictures;
  pictures.SetImage("MlSkinCheckBox");
  pictures.SetCount(4);
  EXPECT_EQ(pictures.CellWidth(), 17);
  EXPECT_EQ(pictures.CellHeight(), 17);
  // The 68-pixel check box splits into four 17 × 17 cells, each with the blend draw mode.
  const auto cells = SplitStrip(pictures.Picture(), 4);
  ASSERT_EQ(cells.size(), 4u);
  for (const auto& c : cells) {
    EXPECT_EQ(c->Width(), 17);
    EXPECT_EQ(c->Height(), 17);
    EXPECT_EQ(c->DrawMode, dmBlend);
  }
  // The unchecked and the checked box differ inside the box (the tick).
  int differing = 0;
  for (int i = 0; i < 17 * 17; ++i) differing += cells[0]->Bits()[i] != cells[2]->Bits()[i];
  EXPECT_GT(differing, 10);
  // A null strip or a count of 0 yields no cells.
  EXPECT_TRUE(SplitStrip(nullptr, 4).empty());
  EXPECT_TRUE(SplitStrip(pictures.Picture(), 0).empty());
}

TEST(ImageStrips, WhichSettersNotify) {
  TPngPictures pictures;
  int notices = 0;
  pictures.PicturesChanged = [&](TPngPictures* sender) {
    EXPECT_EQ(sender, &pictures);
    ++notices;
  };
  pictures.SetImage("MlSkinBtn_mini");
  // Setting the same string again sends no notice. A string differing only in case does send one,
  // even though it resolves to the same image.
  pictures.SetImage("MlSkinBtn_mini");
  EXPECT_EQ(notices, 1);
  EXPECT_NE(pictures.Picture(), nullptr);
  pictures.SetImage("MLSKINBTN_MINI");  // a different string: resolved again (same image)
  EXPECT_EQ(notices, 2);
  pictures.SetImage("nothing by this name");
  // An unknown name still notifies and leaves Picture() null.
  EXPECT_EQ(notices, 3);
  EXPECT_EQ(pictures.Picture(), nullptr);

  notices = 0;
  // SetPressed and SetMultiLineMode send no notice. SetActive, SetCount, SetNormal, SetHot and
  // SetDisable each send one, five in all.
  pictures.SetPressed(5);
  pictures.SetMultiLineMode(true);
  EXPECT_EQ(notices, 0);
  pictures.SetActive(pictures.Active());  // unchanged values notify too
  pictures.SetCount(3);
  pictures.SetNormal(0);
  pictures.SetHot(1);
  pictures.SetDisable(0);
  EXPECT_EQ(notices, 5);

  // While locked, changes still take effect, since the picture is resolved, but no notices are
  // sent and none are queued for the unlock.
  pictures.LockChanges();
  pictures.SetImage("MlSkinBtn_close");
  pictures.SetCount(3);
  pictures.UnlockChanges();
  EXPECT_EQ(notices, 5);  // unlocking fires nothing either
  EXPECT_NE(pictures.Picture(), nullptr);

  TPngPictures copy;
  // Assign copies the name, pressed index and mode, and shares the same resolved bitmap pointer.
  copy.Assign(pictures);
  EXPECT_EQ(copy.Image(), "MlSkinBtn_close");
  EXPECT_EQ(copy.Pressed(), 5);
  EXPECT_TRUE(copy.MultiLineMode());
  EXPECT_EQ(copy.Picture(), pictures.Picture());
}

TEST(ImageRequests, TheHookMayReplaceTheResult) {
  // The substitute lives on this test's stack, so the hook that hands it out is cleared before the
  // test returns.
  TBitmap32 substitute(3, 3);
  SkinResManager()->OnImageRequest = [&](TMlSkinResManager* sender, const std::string& name, TBitmap32*& image) {
    EXPECT_EQ(sender, SkinResManager());
    if (name == "made up") image = &substitute;
  };
  EXPECT_EQ(SkinResManager()->GetSkinImage("made up"), &substitute);
  SkinResManager()->OnImageRequest = nullptr;
  // With the hook cleared the same name gives null, so the substituted result was not cached.
  EXPECT_EQ(SkinResManager()->GetSkinImage("made up"), nullptr);
}
