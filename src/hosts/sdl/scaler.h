// Turns the machine's screen into the window's pixels: colour lookup and scaling in one
// pass, redrawing only what changed since the last frame. Both screens fill the same 4:3
// picture, centred on a black canvas: whole-number scales replicate pixels; any other scale
// is sharp-bilinear, replication with a blend of two neighbours only where one source pixel
// meets the next. Plain C++, no SDL.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "hosting/canvas.h"
#include "machine/screen_image.h"

namespace moonbarr {

// The 4:3 picture on a canvas of this size, centred. With wholeMultiple, the largest whole
// multiple of 640 x 480 that fits, when one does.
Area PictureArea(int canvasWidth, int canvasHeight, bool wholeMultiple);

class Scaler {
 public:
  explicit Scaler(bool wholeMultiple = false) : wholeMultiple_(wholeMultiple) {}

  // The canvas to draw on. Forgets what was drawn: the next Draw paints all of it. A blank
  // canvas has not been drawn on, and the display shows black wherever nothing of it has been
  // sent (a window the display paints black): its lines are drawn, and reported, only once
  // they show something else, so that a start on a dark picture touches little memory.
  void SetCanvas(const Canvas& canvas, bool blank = false);
  const Canvas& canvas() const { return canvas_; }
  // The canvas lost its contents: the next Draw paints all of it.
  void Forget() { drawn_ = false; }
  // The picture at whole multiples only, or at any size, from the next Draw on.
  void SetWholeMultiple(bool on) {
    wholeMultiple_ = on;
    drawn_ = false;
  }
  bool wholeMultiple() const { return wholeMultiple_; }

  // Draws the picture where it differs from the last one drawn and returns the areas of the
  // canvas that changed (none when nothing did).
  const std::vector<Area>& Draw(ScreenImage image);

  // Makes the lines of the area hold what the display shows there, for drawing over them.
  void Settle(const Area& area);
  // The areas of the canvas that hold what the display shows: all of it, but the lines of a
  // blank canvas that were never drawn.
  std::vector<Area> Held() const;

  // The picture last drawn.
  const ScreenImage& shown() const { return shown_; }

 private:
  // One axis of the scaling: for each canvas position, the source pixel and the weight
  // (0..255, out of 256) of the next source pixel blended into it.
  struct Axis {
    std::vector<int> source;
    std::vector<std::uint8_t> weight;
    std::vector<int> first;  // for each source pixel, the first position showing it; then size
    // For each source pixel, in order: how many positions show it alone, and the weight of
    // the blend with the next that may follow them (0: none). A position moves on by at
    // least one source pixel, so a seam holds at most one blend.
    std::vector<int> alone;
    std::vector<std::uint8_t> seam;
    void Build(int sourceSize, int size);
    // The positions that show any of the source pixels [from, to].
    std::pair<int, int> Showing(int from, int to) const;
  };

  void Layout(const ScreenImage& image);
  // Scales source row row into its scaled row, at the positions from..to, or at all.
  void ScaleRow(const ScreenImage& image, int row, int from, int to);
  void ScaleWholeRow(const ScreenImage& image, int row);
  std::uint32_t* ScaledRow(int row) {
    return scaledRows_.get() + static_cast<std::size_t>(row) * picture_.width;
  }
  // The source row scaled across the picture, scaling it first when it is not yet.
  const std::uint32_t* Scaled(const ScreenImage& image, int row);
  void FillBlack(int line, int from, int to);
  bool Blank(int line) const;
  void Unblank(int line);

  bool wholeMultiple_;
  Canvas canvas_;
  bool drawn_ = false;
  ScreenImage shown_;
  Area picture_;
  Axis columns_;
  Axis rows_;
  std::uint32_t colours_[16] = {};
  // Each source row scaled across the picture's width, in canvas pixels, where scaled_ says
  // it is.
  std::unique_ptr<std::uint32_t[]> scaledRows_;
  std::size_t scaledSize_ = 0;
  std::vector<std::uint8_t> scaled_;
  // The canvas's lines never drawn, when it came blank, and how many.
  std::vector<std::uint8_t> blankLines_;
  int blankCount_ = 0;
  std::vector<Area> changed_;
};

}  // namespace moonbarr
