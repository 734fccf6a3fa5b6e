// Skin resources: the built-in image list, image files by name, and image strips.
#include "skin/SkinRes.h"

#include <windows.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include <zlib.h>

#include "base/Errors.h"
#include "base/UniqueAny.h"
#include "gfx/Png.h"
#include "skin/SkinResTexts.h"
#include "system/FileSystem.h"
#include "ui/Gdi.h"

namespace {

constexpr char kImageListMagic[8] = {'V', 'L', 'T', 'S', 'K', 'I', 'N', '2'};
// The built-in list has 84 items; anything far beyond is not our resource.
constexpr std::uint32_t kMaxImageListItems = 4096;
constexpr char kResourceName[] = "TMLSKINRESDM";
// Image files larger than this are refused before they are read.
constexpr long kMaxImageFileBytes = 64L * 1024 * 1024;
// The buffer PathCombineA writes into.
constexpr std::size_t kCombinedPathChars = 261;

// Deleter for UniqueFile, so every early throw in ReadWholeFile still closes the file.
inline void CloseFile(std::FILE* f) { std::fclose(f); }
using UniqueFile = UniqueAny<std::FILE*, CloseFile>;

// The cast to unsigned char keeps bytes of 128 and above out of the test, so only ASCII space and
// control bytes count as blank.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Reads length-prefixed fields of the packed list without ever passing its end.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : p_(data), left_(size) {}
  // Hands out a pointer into the data rather than a copy. A short read advances nothing, and every
  // reader below goes through here, so a field that would run past the end fails instead of being
  // read.
  bool Bytes(std::size_t n, const std::uint8_t*& out) {
    if (n > left_) return false;
    out = p_;
    p_ += n;
    left_ -= n;
    return true;
  }
  bool U16(std::uint32_t& v) {
    const std::uint8_t* b;
    if (!Bytes(2, b)) return false;
    // Little-endian: the bytes 0x34 0x12 give 0x1234.
    v = std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8);
    return true;
  }
  bool U32(std::uint32_t& v) {
    const std::uint8_t* b;
    if (!Bytes(4, b)) return false;
    v = std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[3]) << 24);
    return true;
  }
  // A 16-bit length and then that many bytes, so a text is at most 65535 bytes; the text is copied
  // out of the data.
  bool Text(std::string& s) {
    std::uint32_t n;
    const std::uint8_t* b;
    if (!U16(n) || !Bytes(n, b)) return false;
    s.assign(reinterpret_cast<const char*>(b), n);
    return true;
  }

 private:
  const std::uint8_t* p_;
  std::size_t left_;
};

// Inflates a zlib stream that must give exactly the pixels of a width x height image.
bool UnpackPixels(const std::uint8_t* stream, std::size_t size, int width, int height, TBitmap32& bitmap) {
  // The bitmap is sized first so the stream can inflate straight into its pixels; when this
  // returns false the caller empties the bitmap, as Bitmap() does.
  if (!bitmap.SetSizeForOverwrite(width, height)) return false;
  const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
  // A 0 x 0 image needs no stream at all, and inflate is never called with an empty output buffer.
  if (bytes == 0) return true;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(stream);
  z.avail_in = uInt(size);
  z.next_out = reinterpret_cast<Bytef*>(bitmap.Bits());
  z.avail_out = uInt(bytes);
  // One Z_FINISH call is enough because the whole output buffer is handed over at once.
  const int status = inflate(&z, Z_FINISH);
  // The stream must end exactly at the last pixel: too few bytes leave avail_out above 0, too many
  // keep inflate from reaching Z_STREAM_END, and bytes after the stream leave avail_in above 0.
  const bool whole = status == Z_STREAM_END && z.avail_out == 0 && z.avail_in == 0;
  // Runs on every path after a successful inflateInit, so the zlib state is freed on failure too.
  inflateEnd(&z);
  return whole;
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  UniqueFile file(std::fopen(path.c_str(), "rb"));
  if (!file) throw VltError(std::string(kTextCannotReadImage) + path);
  long size = -1;
  // ftell gives the size only after the seek to the end; a failed seek or tell leaves -1, which
  // the next check rejects.
  if (std::fseek(file.get(), 0, SEEK_END) == 0) size = std::ftell(file.get());
  // The size cap is checked before any allocation, and the file is rewound before it is read.
  if (size < 0 || size > kMaxImageFileBytes || std::fseek(file.get(), 0, SEEK_SET) != 0)
    throw VltError(std::string(kTextCannotReadImage) + path);
  // A zero-length file gives an empty vector without a call to fread.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (size > 0 && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
    throw VltError(std::string(kTextCannotReadImage) + path);
  return bytes;
}

// The general picture loader for files that are not named *.png: a PNG recognised by its
// signature, otherwise whatever the system's image loader reads (bitmaps). Opaque.
void LoadPictureFile(TBitmap32& image, const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
  // The signature decides, not the extension, and a PNG reaching here is marked opaque without the
  // transparency handling of LoadPngWithAlpha.
  if (IsPngSignature(bytes.data(), bytes.size())) {
    TPngImage png;
    DecodePng(bytes.data(), bytes.size(), png);
    image.Assign(png.Bitmap);
    image.DrawMode = dmOpaque;
    return;
  }
  // LR_CREATEDIBSECTION keeps the file's own pixel format rather than converting it to the
  // screen's.
  const ui::UniqueHbitmap bitmap(static_cast<HBITMAP>(
      LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION)));
  if (!bitmap) throw VltError(std::string(kTextUnknownImageFormat) + path);
  BITMAP info{};
  GetObjectA(bitmap.get(), sizeof info, &info);
  // The absolute height is used so that a negative height, as top-down bitmaps report, still gives
  // a positive size.
  if (!image.SetSize(info.bmWidth, std::abs(info.bmHeight))) throw VltError(std::string(kTextUnknownImageFormat) + path);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = image.Width();
  bi.bmiHeader.biHeight = -image.Height();  // top-down rows, as the bitmap keeps them
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  // GetDIBits needs a device context; the screen's is borrowed for the copy and released at scope
  // end.
  const ui::WindowDc screen(nullptr);
  const int rows = GetDIBits(screen.get(), bitmap.get(), 0, UINT(image.Height()), image.Bits(), &bi, DIB_RGB_COLORS);
  // Fewer rows copied than the image height counts as an unknown format.
  if (rows != image.Height()) throw VltError(std::string(kTextUnknownImageFormat) + path);
  TColor32* px = image.Bits();
  // The fourth byte of each 32-bit pixel from GetDIBits is not alpha, so it is set to 255 to make
  // every pixel opaque.
  for (std::size_t i = 0, n = std::size_t(image.Width()) * std::size_t(image.Height()); i < n; ++i)
    px[i] |= 0xFF000000u;
  image.DrawMode = dmOpaque;
}

std::string ProgramFolderFile(const std::string& name) {
  char module[MAX_PATH + 1] = {};
  const DWORD n = GetModuleFileNameA(nullptr, module, MAX_PATH);
  // A return of MAX_PATH or more means the module path was cut short; like failure, it gives an
  // empty result, and GetSkinImage then skips the program folder.
  if (n == 0 || n >= MAX_PATH) return {};
  PathRemoveFileSpecA(module);
  char combined[kCombinedPathChars] = {};
  // PathCombineA returns null when the result would not fit; an absolute name replaces the folder.
  if (!PathCombineA(combined, module, name.c_str())) return {};
  return combined;
}

// A linear search over normalized names, so among several items of one name the first wins; each
// item's name is normalized again on every call.
int IndexOfName(const TMlSkinImageList* list, const std::string& name) {
  if (!list) return -1;
  const std::string wanted = NormalizeImageName(name);
  for (int i = 0; i < list->Bitmaps.Count(); ++i)
    if (NormalizeImageName(list->Bitmaps.Items(i).ResID) == wanted) return i;
  return -1;
}

// Owns the data module and destroys it with the other statics at shutdown; MlSkinResDM is only a
// raw copy of this pointer.
std::unique_ptr<TMlSkinResDM> g_resDM;

// Draws the cell of the strip into dest, moved to its top-left corner, eight times in a row:
// plain copies for an opaque strip; for a blend strip each pass composites the cell over the
// result of the last, so partly transparent pixels come out more opaque than in the strip.
constexpr int kCellPasses = 8;
void DrawCellPasses(const TBitmap32& strip, TBitmap32& dest, const TPixelRect& cell) {
  for (int pass = 0; pass < kCellPasses; ++pass) strip.DrawTo(dest, 0, 0, cell);
}

}  // namespace

// ----- items and lists -------------------------------------------------------------------------

TBitmap32& TMlSkinBitmapItem::Bitmap() {
  // std::exchange clears packed_ before the unpack, so a failing stream is tried only once and
  // later calls return the emptied bitmap.
  if (packed_) {
    const std::uint8_t* stream = std::exchange(packed_, nullptr);
    if (!UnpackPixels(stream, packedSize_, packedWidth_, packedHeight_, bitmap_)) bitmap_.SetSize(0, 0);
  }
  return bitmap_;
}

void TMlSkinBitmapItem::SetPackedPixels(int width, int height, const std::uint8_t* stream, std::size_t size) {
  // Drops any earlier pixels so the old image cannot show before the new stream is unpacked.
  bitmap_.SetSize(0, 0);
  packedWidth_ = width;
  packedHeight_ = height;
  packed_ = stream;
  packedSize_ = size;
}

void TMlSkinBitmapItem::Assign(const TMlSkinBitmapItem& other) {
  if (this == &other) return;
  ResID = other.ResID;
  Description = other.Description;
  bitmap_.Assign(other.bitmap_);
  packedWidth_ = other.packedWidth_;
  packedHeight_ = other.packedHeight_;
  // Both items then point at the same stream, and each unpacks its own copy when first asked.
  packed_ = other.packed_;
  packedSize_ = other.packedSize_;
}

TMlSkinBitmapItem& TMlSkinBitmapCollection::Add() {
  // Each item has its own allocation, so growing the vector leaves references from earlier Add
  // calls valid.
  items_.push_back(std::make_unique<TMlSkinBitmapItem>());
  return *items_.back();
}

bool ReadSkinImageList(const std::uint8_t* data, std::size_t size, TMlSkinImageList& list) {
  Reader r(data, size);
  const std::uint8_t* magic;
  std::uint32_t count;
  // A count of 5000, say, fails here before anything is allocated, since it exceeds 4096.
  if (!r.Bytes(sizeof kImageListMagic, magic) || std::memcmp(magic, kImageListMagic, sizeof kImageListMagic) != 0 ||
      !r.U32(count) || count > kMaxImageListItems)
    return false;
  // Everything but the pixels is checked here; the pixels are unpacked when first asked for.
  std::vector<std::unique_ptr<TMlSkinBitmapItem>> items;
  items.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    auto item = std::make_unique<TMlSkinBitmapItem>();
    std::string drawMode, resampler;
    std::uint32_t width, height, streamSize;
    const std::uint8_t* stream;
    if (!r.Text(item->ResID) || !r.Text(drawMode) || !r.Text(resampler) || !r.U32(width) || !r.U32(height) ||
        !r.U32(streamSize) || !r.Bytes(streamSize, stream))
      return false;
    // Sizes are checked against the bitmap limits before anything is allocated; the product is
    // taken in 64 bits so two large sides cannot wrap.
    if (width > std::uint32_t(TBitmap32::kMaxSide) || height > std::uint32_t(TBitmap32::kMaxSide) ||
        std::int64_t(width) * height > TBitmap32::kMaxPixels)
      return false;
    TBitmap32& bitmap = item->Bitmap();
    // Draw mode names must match exactly; any other name rejects the whole list.
    if (drawMode == "dmBlend") bitmap.DrawMode = dmBlend;
    else if (drawMode == "dmOpaque") bitmap.DrawMode = dmOpaque;
    else return false;
    if (!ResamplerFromClassName(resampler, bitmap.Resampler)) return false;
    item->SetPackedPixels(int(width), int(height), stream, streamSize);
    items.push_back(std::move(item));
  }
  // Items are copied into the list only after all have been read, so a failure part way appends
  // nothing; the copies keep pointing into data.
  for (const auto& item : items) list.Bitmaps.Add().Assign(*item);
  return true;
}

TMlSkinResDM* MlSkinResDM = nullptr;

TMlSkinResDM::TMlSkinResDM() {
  // The resource is part of the program; without it the list stays empty and every built-in
  // name resolves to nothing, as a name that matches nothing does.
  HRSRC found = FindResourceA(nullptr, kResourceName, MAKEINTRESOURCEA(10) /* RT_RCDATA */);
  // Failure to find, load or lock the resource leaves the list empty; so does a malformed
  // resource, since ReadSkinImageList then appends nothing.
  if (!found) return;
  HGLOBAL loaded = LoadResource(nullptr, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return;
  ReadSkinImageList(static_cast<const std::uint8_t*>(bytes), SizeofResource(nullptr, found), MlSkinImageListMain);
}

void CreateMlSkinResDM() {
  // Repeated calls keep the first module, so MlSkinResDM does not change once set.
  if (g_resDM) return;
  g_resDM = std::make_unique<TMlSkinResDM>();
  MlSkinResDM = g_resDM.get();
}

std::string NormalizeImageName(std::string_view name) {
  std::size_t b = 0, e = name.size();
  while (b < e && IsBlankOrControl(name[b])) ++b;
  while (e > b && IsBlankOrControl(name[e - 1])) --e;
  std::string out(name.substr(b, e - b));
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

// ----- the resource manager --------------------------------------------------------------------

TMlSkinResManager::TMlSkinResManager() {
  // Makes sure the data module exists before its list is taken, so the manager works even when
  // start-up did not create it.
  CreateMlSkinResDM();
  builtIn_ = &MlSkinResDM->MlSkinImageListMain;
}

TMlSkinResManager* SkinResManager() {
  // A function-local static is built once, on first call, and its initialisation is thread-safe
  // since C++11.
  static TMlSkinResManager manager;
  return &manager;
}

int TMlSkinResManager::IndexOfResImage(const std::string& name) const { return IndexOfName(builtIn_, name); }

int TMlSkinResManager::IndexOfFileImage(const std::string& name) const { return IndexOfName(&fileImages_, name); }

TBitmap32* TMlSkinResManager::GetSkinImage(const std::string& name) {
  // A blank name returns null at once, without any search and without calling OnImageRequest.
  if (NormalizeImageName(name).empty()) return nullptr;
  TBitmap32* result = nullptr;
  // A file path wins over a built-in image of the same name; a file that exists but does not
  // decode throws here instead of falling back.
  if (FileExists(name)) result = LoadFileImage(name);
  if (!result) {
    const int index = IndexOfResImage(name);
    // A built-in item unpacks its pixels on this first access.
    if (index >= 0) result = &builtIn_->Bitmaps.Items(index).Bitmap();
  }
  if (!result) {
    const std::string besideProgram = ProgramFolderFile(name);
    if (!besideProgram.empty() && FileExists(besideProgram)) result = LoadFileImage(besideProgram);
  }
  // The handler sees null when nothing matched and may set an image; a file loaded for the first
  // time has already been passed to it once, by path, inside LoadFileImage.
  if (OnImageRequest) OnImageRequest(this, name, result);
  return result;
}

TBitmap32* TMlSkinResManager::LoadFileImage(const std::string& path) {
  // The normalized path is the cache key, so a.png and A.PNG share one entry; a cached hit returns
  // without calling OnImageRequest.
  const int cached = IndexOfFileImage(path);
  if (cached >= 0) return &fileImages_.Bitmaps.Items(cached).Bitmap();
  // Decode completely before the cache grows, so a damaged file leaves no item behind.
  TMlSkinImage image;
  // Only a .png extension, in any case, picks the alpha-aware loader; other files are told apart
  // by content.
  if (NormalizeImageName(PathFindExtensionA(path.c_str())) == ".PNG") {
    image.DrawMode = LoadPngWithAlpha(image, path) ? dmBlend : dmOpaque;
  } else {
    LoadPictureFile(image, path);
  }
  // The decoded image is copied into the new item, which keeps the path as its name for later
  // lookups.
  TMlSkinBitmapItem& item = fileImages_.Bitmaps.Add();
  item.Bitmap().Assign(image);
  item.ResID = path;
  item.Description.clear();
  TBitmap32* result = &item.Bitmap();
  // An image set by the handler is returned this time only; the cache keeps the decoded image, and
  // later hits return that.
  if (OnImageRequest) OnImageRequest(this, item.ResID, result);
  return result;
}

// ----- PNG files with their transparency --------------------------------------------------------

bool LoadPngWithAlpha(TBitmap32& image, const std::uint8_t* data, std::size_t size) {
  TPngImage png;
  DecodePng(data, size, png);
  image.Assign(png.Bitmap);
  TColor32* px = image.Bits();
  const int w = image.Width(), h = image.Height();
  // Every pixel is made opaque first, so the cases below only lower alpha where the PNG says so.
  for (std::size_t i = 0, n = std::size_t(w) * std::size_t(h); i < n; ++i) px[i] |= 0xFF000000u;
  switch (png.Transparency) {
    case TPngTransparency::None:
      return false;
    case TPngTransparency::SingleColor:
      // The decoder matched the transparent colour on the full samples; a match on the
      // reduced 8-bit colour would also clear 16-bit neighbours of that colour.
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (png.IsTransparentColorPixel(x, y)) image.SetPixel(x, y, WithAlpha(image.Pixel(x, y), 0));
      return true;
    case TPngTransparency::Partial:
      // Alpha channel, or a palette with several opacities: each pixel takes its own alpha.
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.SetPixel(x, y, WithAlpha(image.Pixel(x, y), png.AlphaAt(x, y)));
      return true;
  }
  // Reached only for a transparency value outside the three cases, which counts as none.
  return false;
}

bool LoadPngWithAlpha(TBitmap32& image, const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
  return LoadPngWithAlpha(image, bytes.data(), bytes.size());
}

// ----- image strips ----------------------------------------------------------------------------

void TPngPictures::NotifyChanged() {
  // Notifications are dropped while locked, not queued: UnlockChanges sends nothing afterwards.
  if (!locked_ && PicturesChanged) PicturesChanged(this);
}

void TPngPictures::SetActive(bool value) {
  // This setter and the cell setters below notify even when the value is unchanged.
  active_ = value;
  NotifyChanged();
}

// Changes the cell layout without notifying, as SetPressed does.
void TPngPictures::SetMultiLineMode(bool value) { multiLineMode_ = value; }

void TPngPictures::SetImage(const std::string& value) {
  // An equal name returns early, so the image is not looked up again.
  if (value == image_) return;
  image_ = value;
  picture_ = SkinResManager()->GetSkinImage(image_);
  NotifyChanged();
}

void TPngPictures::SetNormal(int value) {
  normal_ = value;
  NotifyChanged();
}

void TPngPictures::SetHot(int value) {
  hot_ = value;
  NotifyChanged();
}

void TPngPictures::SetDisable(int value) {
  disable_ = value;
  NotifyChanged();
}

void TPngPictures::SetCount(int value) {
  count_ = value;
  NotifyChanged();
}

void TPngPictures::SetPressed(int value) { pressed_ = value; }

void TPngPictures::Assign(const TPngPictures& source) {
  if (this == &source) return;
  // Each setter notifies on its own, so an unlocked target may raise PicturesChanged up to six
  // times.
  SetActive(source.active_);
  SetImage(source.image_);
  SetCount(source.count_);
  SetNormal(source.normal_);
  SetHot(source.hot_);
  SetPressed(source.pressed_);
  SetDisable(source.disable_);
  SetMultiLineMode(source.multiLineMode_);
}

bool TPngPictures::GetCell(int index, TBitmap32* dest) {
  // count_ is checked through index before the divisions below, so a zero or negative count fails
  // here.
  if (!picture_ || !dest || index < 0 || index >= count_ || picture_->Height() <= 0 || picture_->Width() <= 0)
    return false;
  TPixelRect cell;
  if (!multiLineMode_) {
    // A strip 90 wide with 3 cells gives w = 30 and cell 2 spans x 60 to 90; at 100 wide w is 33
    // and the last column is unused; narrower than count_ gives 0 and fails.
    const int w = picture_->Width() / count_;
    if (w <= 0) return false;
    cell = {w * index, 0, w * index + w, picture_->Height()};
  } else {
    // In multi-line mode the cells are stacked and split the height the same way.
    const int h = picture_->Height() / count_;
    if (h <= 0) return false;
    cell = {0, h * index, picture_->Width(), h * index + h};
  }
  dest->BeginUpdate();
  dest->AssignDrawingProperties(*picture_);
  dest->SetSize(cell.Width(), cell.Height());
  dest->Clear(0x00F4FFFF);
  DrawCellPasses(*picture_, *dest, cell);
  dest->EndUpdate();
  return true;
}

int TPngPictures::CellWidth() const {
  if (!picture_ || picture_->Empty() || count_ <= 0) return 0;
  // Unlike GetCell this does not reject a cell size of 0: a strip narrower than count_ gives 0
  // here.
  return multiLineMode_ ? picture_->Width() : picture_->Width() / count_;
}

int TPngPictures::CellHeight() const {
  if (!picture_ || picture_->Empty() || count_ <= 0) return 0;
  return multiLineMode_ ? picture_->Height() / count_ : picture_->Height();
}

std::vector<std::unique_ptr<TMlSkinImage>> SplitStrip(const TBitmap32* image, int n) {
  std::vector<std::unique_ptr<TMlSkinImage>> cells;
  if (!image || n <= 0) return cells;
  // w is rounded down, so leftover columns are dropped and a strip narrower than n gives n cells
  // of width 0.
  const int w = image->Width() / n;
  for (int i = 0; i < n; ++i) {
    auto cell = std::make_unique<TMlSkinImage>();
    cell->AssignDrawingProperties(*image);
    cell->SetSize(w, image->Height());
    DrawCellPasses(*image, *cell, {i * w, 0, i * w + w, image->Height()});
    cells.push_back(std::move(cell));
  }
  return cells;
}
