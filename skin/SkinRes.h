#pragma once
// Skin resources: the named 32-bit images every skinned control draws from. The built-in set
// travels inside the program as resource RCDATA "TMLSKINRESDM"; image files can stand in for
// any of them by name. TPngPictures lets a control name one image strip and pick the cell of
// its current state.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/Bitmap32.h"

using TMlResID = std::string;

// An image loaded from a file; it adds nothing to the bitmap.
class TMlSkinImage : public TBitmap32 {};

class TMlSkinBitmapItem {
 public:
  // The item's image (owned). An item read from a packed list unpacks its pixels here, once,
  // when they are first asked for; pixels that do not unpack leave the image empty (0 x 0).
  TBitmap32& Bitmap();
  TMlResID ResID;
  std::string Description;
  // Copies the other item's name, description, pixels (still packed if they are there) and
  // drawing properties.
  void Assign(const TMlSkinBitmapItem& other);
  // The pixels of a width x height image as a zlib stream, unpacked on first use of Bitmap().
  // The stream is not copied: it must live as long as the item.
  void SetPackedPixels(int width, int height, const std::uint8_t* stream, std::size_t size);

 private:
  TBitmap32 bitmap_;
  int packedWidth_ = 0, packedHeight_ = 0;
  const std::uint8_t* packed_ = nullptr;  // null once unpacked (or never packed)
  std::size_t packedSize_ = 0;
};

class TMlSkinBitmapCollection {
 public:
  // A new empty item at the end. Items never move: controls keep references to their bitmaps.
  TMlSkinBitmapItem& Add();
  TMlSkinBitmapItem& Items(int index) { return *items_.at(std::size_t(index)); }
  const TMlSkinBitmapItem& Items(int index) const { return *items_.at(std::size_t(index)); }
  int Count() const { return int(items_.size()); }

 private:
  std::vector<std::unique_ptr<TMlSkinBitmapItem>> items_;
};

class TMlSkinImageList {
 public:
  TMlSkinBitmapCollection Bitmaps;
};

// Reads a packed image list (the built-in resource's layout: "VLTSKIN2", item count, then per
// item its ResID, draw mode name and resampler class name, each length-prefixed, its width and
// height, and the length-prefixed zlib stream of its pixels) and appends its items. False, with
// nothing appended, for data that does not hold together. The items keep their pixels packed
// in data until first asked for, so data must live as long as the list (the built-in
// resource is part of the program).
bool ReadSkinImageList(const std::uint8_t* data, std::size_t size, TMlSkinImageList& list);

// The data module holding the built-in images, loaded from the program's own resource.
class TMlSkinResDM {
 public:
  TMlSkinResDM();
  std::string Name = "MlSkinResDM";
  TMlSkinImageList MlSkinImageListMain;
};

// The process's data module: made by CreateMlSkinResDM() during start-up (again is harmless),
// destroyed at shutdown; null before that.
extern TMlSkinResDM* MlSkinResDM;
void CreateMlSkinResDM();

// Names are compared trimmed of blanks and control characters, upper-cased in ASCII only.
std::string NormalizeImageName(std::string_view name);

class TMlSkinResManager {
 public:
  using TImageRequestEvent = std::function<void(TMlSkinResManager* sender, const std::string& name, TBitmap32*& image)>;

  TMlSkinResManager();
  TMlSkinResManager(const TMlSkinResManager&) = delete;
  TMlSkinResManager& operator=(const TMlSkinResManager&) = delete;

  // The image for a name: an image file of that name first, then the built-in image, then a
  // file of that name in the program's folder; OnImageRequest may replace the result. Null
  // when nothing matches. The image belongs to the manager and lives until shutdown. A file
  // that exists but cannot be decoded raises its error (PngError or VltError).
  TBitmap32* GetSkinImage(const std::string& name);
  int IndexOfResImage(const std::string& name) const;
  int IndexOfFileImage(const std::string& name) const;
  // The cached image of path, loading it first if needed; loaded files are never re-read.
  TBitmap32* LoadFileImage(const std::string& path);

  TImageRequestEvent OnImageRequest;

 private:
  TMlSkinImageList* builtIn_;    // the data module's list, not owned
  TMlSkinImageList fileImages_;  // every image file loaded so far, by the path it came from
};

// The single resource manager, made on first call.
TMlSkinResManager* SkinResManager();

// Decodes a PNG into image with the loader's transparency rule and returns whether it has
// transparency: opaque images get alpha 255 everywhere; a single transparent colour clears
// exactly the pixels of that colour; an alpha channel (colour types 4 and 6) is kept; a palette
// with several opacities keeps each entry's alpha. Throws PngError for a damaged image.
bool LoadPngWithAlpha(TBitmap32& image, const std::uint8_t* data, std::size_t size);
// The same for a file; VltError when the file cannot be read.
bool LoadPngWithAlpha(TBitmap32& image, const std::string& path);

// The settings a control keeps for drawing from an image strip: which image, how many cells,
// and which cell belongs to each state.
class TPngPictures {
 public:
  using TNotifyEvent = std::function<void(TPngPictures* sender)>;

  bool Active() const { return active_; }
  bool MultiLineMode() const { return multiLineMode_; }
  const std::string& Image() const { return image_; }
  int Normal() const { return normal_; }
  int Hot() const { return hot_; }
  int Disable() const { return disable_; }
  int Count() const { return count_; }
  int Pressed() const { return pressed_; }

  void SetActive(bool value);
  void SetMultiLineMode(bool value);
  void SetImage(const std::string& value);
  void SetNormal(int value);
  void SetHot(int value);
  void SetDisable(int value);
  void SetCount(int value);
  void SetPressed(int value);

  TNotifyEvent PicturesChanged;

  void Assign(const TPngPictures& source);

  // The image the name resolved to when Image was set (owned by the resource manager).
  TBitmap32* Picture() const { return picture_; }

  // Puts cell `index` of the strip into dest: sized to the cell, with the strip's drawing
  // properties. False, dest untouched, for a missing image or dest, or an index out of range.
  bool GetCell(int index, TBitmap32* dest);
  bool GetNormalCell(TBitmap32* dest) { return GetCell(normal_, dest); }
  bool GetHotCell(TBitmap32* dest) { return GetCell(hot_, dest); }
  bool GetPressedCell(TBitmap32* dest) { return GetCell(pressed_, dest); }
  bool GetDisableCell(TBitmap32* dest) { return GetCell(disable_, dest); }

  int CellWidth() const;
  int CellHeight() const;

  void LockChanges() { locked_ = true; }
  void UnlockChanges() { locked_ = false; }

 private:
  void NotifyChanged();

  bool active_ = false;
  bool multiLineMode_ = false;
  std::string image_;
  int normal_ = 0, hot_ = 1, disable_ = 0, count_ = 3, pressed_ = 2;
  TBitmap32* picture_ = nullptr;
  bool locked_ = false;
};

// The n cells of a side-by-side strip as new images, for callers that need every cell at once.
// Empty for no image or n <= 0.
std::vector<std::unique_ptr<TMlSkinImage>> SplitStrip(const TBitmap32* image, int n);
