/*
 * Paints an indexed-colour screen onto a 32-bit canvas as a centred 4:3 picture and reports the
 * areas that changed. Draw compares the new image with shown_, scales rows horizontally into a
 * cache, then copies or blends cached rows line by line. Layout rebuilds the axis tables and
 * packed colours and empties the cache when the canvas, mode, image size or palette is new.
 * SetCanvas must come before any Draw that is to paint. blankLines_ tracks canvas lines not yet
 * written, which Settle fills and Held leaves out.
 */
#include "scaler.h"

#include <algorithm>
#include <cstring>

namespace moonbarr {

namespace {

constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;
// Beyond this many changed areas in one frame, one area around them all costs less.
constexpr std::size_t kMostAreas = 32;

// (256 - weight) parts of a and weight parts of b, channel by channel: two channels at a time,
// each in a 16-bit lane.
std::uint32_t Blend(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  // With weight at most 255, the two parts sum to 256, so a lane reaches at most 255 * 256 = 65280
  // and cannot carry into its neighbour. Equal channels come out unchanged: c * 256 >> 8 is c.
  const std::uint32_t keep = 256 - weight;
  const std::uint32_t evenLanes =
      (((a & 0x00FF00FF) * keep + (b & 0x00FF00FF) * weight) >> 8) & 0x00FF00FF;
  // These channels were shifted down before multiplying, so the products already end in the right
  // bytes and need no shift back.
  const std::uint32_t oddLanes =
      (((a >> 8) & 0x00FF00FF) * keep + ((b >> 8) & 0x00FF00FF) * weight) & 0xFF00FF00;
  return evenLanes | oddLanes;
}

}  // namespace

// Fits the width first, then the height if that is too tall: 1920 x 1080 gives 1440 x 1080 at x =
// 240. With wholeMultiple it gives 1280 x 960 at (320, 60). A canvas below 640 x 480 has times 0
// and keeps the fitted size.
Area PictureArea(int canvasWidth, int canvasHeight, bool wholeMultiple) {
  int width = canvasWidth;
  int height = canvasWidth * 3 / 4;
  if (height > canvasHeight) {
    height = canvasHeight;
    width = canvasHeight * 4 / 3;
  }
  if (const int times = std::min(canvasWidth / kPictureWidth, canvasHeight / kPictureHeight);
      wholeMultiple && times >= 1) {
    width = kPictureWidth * times;
    height = kPictureHeight * times;
  }
  return {(canvasWidth - width) / 2, (canvasHeight - height) / 2, width, height};
}

// Worked example, 2 source pixels over 3 positions: times is 2, enlarged 4, denominator 6. The
// samples fall at 1/6, 9/6 and 17/6, so position 0 shows pixel 0, position 1 blends both with
// weight 128 and position 2 shows pixel 1. That leaves first = {0, 2, 3}, alone = {1, 1} and seam
// = {128, 0}.
void Scaler::Axis::Build(int sourceSize, int size) {
  // Sharp-bilinear: the source is first enlarged by the whole number that reaches the size,
  // then reduced smoothly to it. In one step: sample the enlargement at each position's
  // centre; a sample between two enlarged pixels of one source pixel is that pixel, a
  // sample between two source pixels blends them.
  const std::int64_t times = std::max(1, (size + sourceSize - 1) / sourceSize);
  const std::int64_t enlarged = sourceSize * times;
  const std::int64_t denominator = 2LL * size;
  source.assign(static_cast<std::size_t>(size), 0);
  weight.assign(static_cast<std::size_t>(size), 0);
  for (int position = 0; position < size; ++position) {
    // The sample point in the enlargement, in units of 1 / denominator.
    const std::int64_t at = (2LL * position + 1) * enlarged - size;
    std::int64_t texel = at > 0 ? at / denominator : 0;
    std::int64_t fraction = at > 0 ? at % denominator : 0;
    // The last enlarged pixel has no right neighbour. Dropping the fraction keeps the last source
    // pixel's weight at 0, which is why the drawing code may read pixel + 1 or row + 1 whenever a
    // weight is not 0.
    if (texel >= enlarged - 1) {
      texel = enlarged - 1;
      fraction = 0;
    }
    const int left = static_cast<int>(texel / times);
    const int right = static_cast<int>((texel + 1) / times);
    // Rounded to the nearest 256th, so it can reach 256: a fraction of 1279 over 1280 does. That
    // would not fit the 8-bit weight, so such a position becomes the right pixel alone.
    const std::int64_t share = (fraction * 256 + denominator / 2) / denominator;
    const auto index = static_cast<std::size_t>(position);
    if (right == left || share == 0) {
      source[index] = left;
    } else if (share >= 256) {
      source[index] = right;
    } else {
      source[index] = left;
      weight[index] = static_cast<std::uint8_t>(share);
    }
  }
  // Starting from size gives the closing entry. When shrinking, a skipped source pixel gets the
  // position of the next one shown, so its own range is empty.
  first.assign(static_cast<std::size_t>(sourceSize) + 1, size);
  alone.assign(static_cast<std::size_t>(sourceSize), 0);
  seam.assign(static_cast<std::size_t>(sourceSize), 0);
  std::size_t pixel = 0;
  for (int position = 0; position < size; ++position) {
    const auto index = static_cast<std::size_t>(position);
    while (static_cast<int>(pixel) <= source[index]) first[pixel++] = position;
    if (weight[index] == 0) {
      ++alone[static_cast<std::size_t>(source[index])];
    } else {
      seam[static_cast<std::size_t>(source[index])] = weight[index];
    }
  }
}

// Returns a half-open range. In the example of Build, pixel 1 starts at position 2, but position 1
// blends into it, so Showing(1, 1) is {1, 3}. When shrinking, a run of blends may widen the range
// more than needed, which only costs repainting.
std::pair<int, int> Scaler::Axis::Showing(int from, int to) const {
  int start = first[static_cast<std::size_t>(from)];
  // Blends just before it that reach into the first pixel.
  while (start > 0 && weight[static_cast<std::size_t>(start) - 1] > 0) --start;
  return {start, first[static_cast<std::size_t>(to) + 1]};
}

void Scaler::SetCanvas(const Canvas& canvas, bool blank) {
  canvas_ = canvas;
  drawn_ = false;
  blankLines_.assign(blank ? static_cast<std::size_t>(std::max(0, canvas.height)) : 0, 1);
  blankCount_ = blank ? std::max(0, canvas.height) : 0;
}

void Scaler::Layout(const ScreenImage& image) {
  // The picture comes first: both axes and the row cache take their size from it.
  picture_ = PictureArea(canvas_.width, canvas_.height, wholeMultiple_);
  columns_.Build(image.width, picture_.width);
  rows_.Build(image.height, picture_.height);
  // Left unset: a row is scaled when a line first shows it, so that a blank canvas's dark
  // rows cost nothing.
  const std::size_t size = static_cast<std::size_t>(image.height) * picture_.width;
  if (size != scaledSize_) {
    scaledRows_.reset(new std::uint32_t[size]);
    scaledSize_ = size;
  }
  // The buffer may be reused with old pixels in it, so clearing these marks is what makes the rows
  // count as unscaled.
  scaled_.assign(static_cast<std::size_t>(image.height), 0);
  for (std::size_t i = 0; i < 16; ++i) colours_[i] = Packed(image.palette[i], canvas_.format);
}

// Updates part of a row already in the cache; from..to are picture columns, with to left out.
void Scaler::ScaleRow(const ScreenImage& image, int row, int from, int to) {
  const std::uint8_t* indices = &image.indices[static_cast<std::size_t>(row) * image.width];
  std::uint32_t* out = ScaledRow(row);
  for (int x = from; x < to; ++x) {
    const auto position = static_cast<std::size_t>(x);
    const int pixel = columns_.source[position];
    const std::uint32_t colour = colours_[indices[pixel] & 15];
    const std::uint8_t weight = columns_.weight[position];
    out[x] = weight == 0 ? colour : Blend(colour, colours_[indices[pixel + 1] & 15], weight);
  }
}

// Writes the same pixels as ScaleRow over the full width, but walks by source pixel to fill runs.
// Each position is counted once in alone or seam, so the output ends exactly at the picture's
// width.
void Scaler::ScaleWholeRow(const ScreenImage& image, int row) {
  const std::uint8_t* indices = &image.indices[static_cast<std::size_t>(row) * image.width];
  std::uint32_t* out = ScaledRow(row);
  for (int pixel = 0; pixel < image.width; ++pixel) {
    const auto index = static_cast<std::size_t>(pixel);
    const std::uint32_t colour = colours_[indices[pixel] & 15];
    out = std::fill_n(out, columns_.alone[index], colour);
    if (const std::uint8_t weight = columns_.seam[index]; weight != 0) {
      *out++ = Blend(colour, colours_[indices[pixel + 1] & 15], weight);
    }
  }
}

const std::uint32_t* Scaler::Scaled(const ScreenImage& image, int row) {
  if (auto& scaled = scaled_[static_cast<std::size_t>(row)]; !scaled) {
    ScaleWholeRow(image, row);
    scaled = 1;
  }
  return ScaledRow(row);
}

void Scaler::FillBlack(int line, int from, int to) {
  std::uint32_t* pixels = canvas_.pixels + static_cast<std::ptrdiff_t>(line) * canvas_.pitch;
  // The alpha bits with no colour bits are opaque black. The pitch counts pixels, not bytes.
  std::fill(pixels + from, pixels + to, canvas_.format.alpha);
}

bool Scaler::Blank(int line) const {
  // The count is tested first because blankLines_ is empty for a canvas that did not come blank.
  return blankCount_ > 0 && blankLines_[static_cast<std::size_t>(line)] != 0;
}

void Scaler::Unblank(int line) {
  // Without this test, a line unblanked twice would be counted down twice.
  if (!Blank(line)) return;
  blankLines_[static_cast<std::size_t>(line)] = 0;
  --blankCount_;
}

// A blank line looks black on the display, but its memory was never written; the whole line is
// filled, even if the area is narrower. The area may reach past the canvas.
void Scaler::Settle(const Area& area) {
  const int end = std::min(canvas_.height, area.y + area.height);
  for (int line = std::max(0, area.y); line < end; ++line) {
    if (!Blank(line)) continue;
    FillBlack(line, 0, canvas_.width);
    Unblank(line);
  }
}

std::vector<Area> Scaler::Held() const {
  std::vector<Area> held;
  for (int line = 0; line < canvas_.height; ++line) {
    if (Blank(line)) continue;
    // Neighbouring lines join into one full-width area, so a canvas with no blank lines gives a
    // single area.
    if (!held.empty() && held.back().y + held.back().height == line) {
      ++held.back().height;
    } else {
      held.push_back({0, line, canvas_.width, 1});
    }
  }
  return held;
}

// The result refers to a member that the next Draw overwrites.
const std::vector<Area>& Scaler::Draw(ScreenImage image) {
  changed_.clear();
  const bool whole = !drawn_ || image.width != shown_.width || image.height != shown_.height ||
                     image.palette != shown_.palette;
  if (!canvas_.pixels || image.indices.empty()) {
    shown_ = std::move(image);
    return changed_;
  }
  // Must precede the row loop, which uses the column table and the scaled_ marks.
  if (whole) Layout(image);

  // For each source row, the canvas columns of the picture whose scaled row changed.
  std::vector<std::pair<int, int>> changedColumns(static_cast<std::size_t>(image.height));
  for (int row = 0; row < image.height; ++row) {
    const std::size_t start = static_cast<std::size_t>(row) * image.width;
    const std::uint8_t* now = &image.indices[start];
    int from = 0;
    int to = image.width - 1;
    if (!whole) {
      const std::uint8_t* before = &shown_.indices[start];
      // Once the rows are known to differ, the two scans below are sure to stop inside the row.
      if (std::memcmp(now, before, static_cast<std::size_t>(image.width)) == 0) continue;
      while (now[from] == before[from]) ++from;
      while (now[to] == before[to]) --to;
    }
    const auto [left, right] = columns_.Showing(from, to);
    // A row not scaled yet is scaled whole when a line shows it.
    if (scaled_[static_cast<std::size_t>(row)]) {
      if (left == 0 && right == picture_.width) {
        ScaleWholeRow(image, row);
      } else {
        ScaleRow(image, row, left, right);
      }
    }
    // Rows skipped above keep {0, 0}, an empty range.
    changedColumns[static_cast<std::size_t>(row)] = {left, right};
  }

  // On a blank canvas, a line still blank that shows only black stays so.
  std::vector<std::uint8_t> dark;
  if (whole && blankCount_ > 0) {
    dark.resize(static_cast<std::size_t>(image.height));
    for (int row = 0; row < image.height; ++row) {
      const std::uint8_t* indices = &image.indices[static_cast<std::size_t>(row) * image.width];
      // Compares packed colours, not indices, so any palette entry that comes out black counts as
      // dark.
      dark[static_cast<std::size_t>(row)] = std::all_of(
          indices, indices + image.width,
          [this](std::uint8_t index) { return colours_[index & 15] == canvas_.format.alpha; });
    }
  }

  Area area;
  const auto close = [&] {
    if (area.height > 0) changed_.push_back(area);
    area = {};
  };
  // Grows the area by one line and widens it to hold both ranges: columns 10..20 and then 15..40
  // give x = 10, width 30. It assumes the line directly follows the last one, so each skipped line
  // must call close.
  const auto extend = [&area](int line, int from, int to) {
    if (area.height == 0) {
      area = {from, line, to - from, 1};
    } else {
      const int areaRight = std::max(area.x + area.width, to);
      area.x = std::min(area.x, from);
      area.width = areaRight - area.x;
      ++area.height;
    }
  };
  for (int line = 0; line < canvas_.height; ++line) {
    const int y = line - picture_.y;
    if (y < 0 || y >= picture_.height) {
      // The black above and below the picture.
      if (!whole || Blank(line)) {
        close();
        continue;
      }
      FillBlack(line, 0, canvas_.width);
      extend(line, 0, canvas_.width);
      continue;
    }
    const auto position = static_cast<std::size_t>(y);
    const int row = rows_.source[position];
    const std::uint8_t weight = rows_.weight[position];
    if (whole && Blank(line) && dark[static_cast<std::size_t>(row)] &&
        (weight == 0 || dark[static_cast<std::size_t>(row) + 1])) {
      close();
      continue;
    }
    auto [left, right] = changedColumns[static_cast<std::size_t>(row)];
    if (weight > 0) {
      const auto [nextLeft, nextRight] = changedColumns[static_cast<std::size_t>(row) + 1];
      // An empty range must not take part: its left of 0 would stretch the line's range to the
      // picture's edge.
      if (nextLeft < nextRight) {
        left = left < right ? std::min(left, nextLeft) : nextLeft;
        right = std::max(right, nextRight);
      }
    }
    if (left >= right) {
      close();
      continue;
    }
    // A whole line is drawn where the picture is new to the canvas or the line is blank,
    // with the black beside the picture.
    const bool wholeLine = whole || Blank(line);
    // A blank line's memory holds nothing yet, so even a small change there needs the full width
    // painted.
    if (wholeLine) {
      left = 0;
      right = picture_.width;
      FillBlack(line, 0, picture_.x);
      FillBlack(line, picture_.x + picture_.width, canvas_.width);
      Unblank(line);
    }
    const std::uint32_t* upper = Scaled(image, row);
    std::uint32_t* out =
        canvas_.pixels + static_cast<std::ptrdiff_t>(line) * canvas_.pitch + picture_.x;
    if (weight == 0) {
      std::memcpy(out + left, upper + left, static_cast<std::size_t>(right - left) * 4);
    } else {
      // The lower row exists, since a row weight above 0 is never given to the last source row.
      const std::uint32_t* lower = Scaled(image, row + 1);
      for (int x = left; x < right; ++x) out[x] = Blend(upper[x], lower[x], weight);
    }
    if (wholeLine) {
      extend(line, 0, canvas_.width);
    } else {
      // The columns so far count from the picture's left edge; the areas count from the canvas's.
      extend(line, picture_.x + left, picture_.x + right);
    }
  }
  close();
  if (changed_.size() > kMostAreas) {
    Area all = changed_.front();
    for (const Area& a : changed_) {
      // The right and bottom edges are taken before x and y move, because width and height are
      // still relative to the old corner.
      const int right = std::max(all.x + all.width, a.x + a.width);
      const int bottom = std::max(all.y + all.height, a.y + a.height);
      all.x = std::min(all.x, a.x);
      all.y = std::min(all.y, a.y);
      all.width = right - all.x;
      all.height = bottom - all.y;
    }
    // Blank lines between the areas go to the display with them.
    Settle(all);
    changed_.assign(1, all);
  }
  // From here on, the next Draw may paint differences only, measured against the image kept in
  // shown_.
  drawn_ = true;
  shown_ = std::move(image);
  return changed_;
}

}  // namespace moonbarr
