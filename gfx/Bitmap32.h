#pragma once
// The 32-bit image every skin picture and every off-screen buffer is made of: width, height and
// one 0xAARRGGBB value per pixel with straight (not premultiplied) alpha, rows top to bottom,
// no padding. In memory a pixel is the bytes B, G, R, A, which is also the layout of a 32-bit
// top-down DIB, so the Windows side copies rows without converting them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using TColor32 = std::uint32_t;

// Leaves new elements of a vector uninitialised unless a value is given, so that a decoder
// writing every pixel does not pay for clearing them first.
template <typename T>
struct DefaultInitAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = DefaultInitAllocator<U>;
  };
  using std::allocator<T>::allocator;
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

constexpr TColor32 Color32(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
  return (TColor32(a) << 24) | (TColor32(r) << 16) | (TColor32(g) << 8) | TColor32(b);
}
constexpr std::uint8_t AlphaOf(TColor32 c) { return std::uint8_t(c >> 24); }
constexpr std::uint8_t RedOf(TColor32 c) { return std::uint8_t(c >> 16); }
constexpr std::uint8_t GreenOf(TColor32 c) { return std::uint8_t(c >> 8); }
constexpr std::uint8_t BlueOf(TColor32 c) { return std::uint8_t(c); }
constexpr TColor32 WithAlpha(TColor32 c, std::uint8_t a) { return (c & 0x00FFFFFFu) | (TColor32(a) << 24); }

// A colour as windows and controls store it (0x00BBGGRR, red in the low byte), made a pixel.
constexpr TColor32 Color32FromColorRef(std::uint32_t bgr, std::uint8_t a = 255) {
  return Color32(std::uint8_t(bgr), std::uint8_t(bgr >> 8), std::uint8_t(bgr >> 16), a);
}

// Half-open pixel rectangle: Left <= x < Right, Top <= y < Bottom.
struct TPixelRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool Empty() const { return Right <= Left || Bottom <= Top; }
  friend bool operator==(const TPixelRect&, const TPixelRect&) = default;
};
TPixelRect IntersectRect(const TPixelRect& a, const TPixelRect& b);

// How an image lands on another: opaque images overwrite their target, blend images are
// alpha-composited onto it.
enum TDrawMode { dmOpaque = 0, dmBlend = 1 };

// How a blended pixel combines with the one below it.
//  cmBlend: compositing "over" on straight alpha; the target's own transparency is honoured, so
//           drawing onto a transparent image gives the source pixel unchanged.
//  cmMerge: the target is taken as opaque ground: its colour moves towards the source by the
//           source's alpha and its alpha stays as it was.
enum TCombineMode { cmBlend = 0, cmMerge = 1 };

// What a resampler reads outside the source image.
enum TWrapMode { wmClamp = 0, wmRepeat = 1, wmMirror = 2 };

enum class TResamplerKind { Nearest, Linear };
// The names stored with the built-in images ("TNearestResampler", "TLinearResampler").
std::string_view ResamplerClassName(TResamplerKind kind);
// False (and kind untouched) for a name that is not one of ours.
bool ResamplerFromClassName(std::string_view name, TResamplerKind& kind);

class TBitmap32 {
 public:
  // Largest image this program makes or accepts; keeps width x height x 4 far inside a 32-bit
  // size_t, so no size computation can wrap.
  static constexpr int kMaxSide = 32768;
  static constexpr std::int64_t kMaxPixels = std::int64_t(1) << 26;

  TBitmap32() = default;
  TBitmap32(int width, int height);
  // Copies pixels and drawing properties; the copy has no change handler of its own.
  TBitmap32(const TBitmap32& other);
  TBitmap32& operator=(const TBitmap32& other);
  // Moving leaves the source empty (0 x 0), never a size without pixels.
  TBitmap32(TBitmap32&& other) noexcept;
  TBitmap32& operator=(TBitmap32&& other) noexcept;
  ~TBitmap32() = default;

  // Pixels and drawing properties of another image (the change handler stays); one notice.
  void Assign(const TBitmap32& other);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ <= 0 || height_ <= 0; }
  TPixelRect BoundsRect() const { return {0, 0, width_, height_}; }

  // Direct pixel access; writing through it sends no notice (call Changed() when done).
  TColor32* Bits() { return pixels_.data(); }
  const TColor32* Bits() const { return pixels_.data(); }
  TColor32* ScanLine(int y) { return pixels_.data() + std::size_t(y) * std::size_t(width_); }
  const TColor32* ScanLine(int y) const { return pixels_.data() + std::size_t(y) * std::size_t(width_); }
  TColor32 Pixel(int x, int y) const { return ScanLine(y)[x]; }
  void SetPixel(int x, int y, TColor32 c) { ScanLine(y)[x] = c; }

  // New size, every pixel 0 (transparent black); the same size keeps the pixels. False for a
  // negative size or one above the limits above (the image is then left as it was).
  bool SetSize(int width, int height);
  // New size with undefined pixels, for a caller about to write every one of them (decoders).
  bool SetSizeForOverwrite(int width, int height);
  void Clear(TColor32 color);
  // Every pixel of the rectangle (clipped to the image) set to color.
  void FillRect(const TPixelRect& rect, TColor32 color);
  // The rectangle composited with color by its own alpha (combine mode and master alpha apply).
  void FillRectBlend(const TPixelRect& rect, TColor32 color);

  // Drawing properties: how this image lands when drawn onto another.
  TDrawMode DrawMode = dmOpaque;
  TCombineMode CombineMode = cmBlend;
  TWrapMode WrapMode = wmClamp;
  std::uint8_t MasterAlpha = 255;
  TColor32 OuterColor = 0;
  TResamplerKind Resampler = TResamplerKind::Nearest;
  void AssignDrawingProperties(const TBitmap32& source);

  // Draws srcRect of this image onto dst with its top-left corner at (dstX, dstY), through
  // this image's draw mode, combine mode and master alpha; both sides are clipped.
  void DrawTo(TBitmap32& dst, int dstX, int dstY, const TPixelRect& srcRect) const;
  void DrawTo(TBitmap32& dst, int dstX, int dstY) const { DrawTo(dst, dstX, dstY, BoundsRect()); }
  // Draws srcRect scaled into dstRect with this image's resampler (clipped to dst).
  void StretchTo(TBitmap32& dst, const TPixelRect& dstRect, const TPixelRect& srcRect) const;
  void StretchTo(TBitmap32& dst, const TPixelRect& dstRect) const { StretchTo(dst, dstRect, BoundsRect()); }

  // Change notices: every drawing call on this image raises OnChange once, unless held.
  // BeginUpdate/EndUpdate nest; the last EndUpdate raises one notice if anything changed.
  std::function<void(TBitmap32&)> OnChange;
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();
  void Changed();

 private:
  int width_ = 0, height_ = 0;
  std::vector<TColor32, DefaultInitAllocator<TColor32>> pixels_;
  int updateCount_ = 0;
  bool changedWhileHeld_ = false;
};

// Straight-alpha compositing of one pixel (master alpha already folded into the source).
TColor32 BlendPixel(TColor32 src, TColor32 dst, TCombineMode mode);
// The source's alpha scaled by master alpha (255 = unchanged).
TColor32 ApplyMasterAlpha(TColor32 src, std::uint8_t masterAlpha);

// Slice stretches of skin pictures. The fixed borders of the source keep their size and the
// middle is scaled; when the target is narrower (shorter) than the two borders together, the
// borders share it in proportion and the middle vanishes. Sizes of the slices in the target:
struct TSlices {
  int first, middle, last;
};
TSlices SliceTarget(int targetSize, int firstBorder, int lastBorder);
// The border of a three-slice or nine-slice by thirds: a third of the size, at least 1 pixel
// (0 for an empty image).
int ThirdOf(int size);

// Draws src into dstRect of dst with fixed left/right borders (three-slice across).
void DrawThreeSlice(const TBitmap32& src, TBitmap32& dst, const TPixelRect& dstRect, int left, int right);
// Draws src into dstRect with fixed left/top/right/bottom borders (nine-slice). A direction in
// which dstRect has the source's size is not sliced.
void DrawNineSlice(const TBitmap32& src, TBitmap32& dst, const TPixelRect& dstRect, int left, int top,
                   int right, int bottom);
