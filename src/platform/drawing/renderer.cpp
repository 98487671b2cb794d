#include "platform/drawing/renderer.h"

#include <cairo-svg.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <numbers>

#include "platform/drawing/pango_fonts.h"
#include "platform/drawing/shape_path.h"
#include "platform/ui/symbols.h"

namespace pellory::drawing {
namespace {

// Rows of a PNG drawn at once: a few hundred kilobytes at a widget's width and 3x.
constexpr int kBandRows = 128;

void setColor(cairo_t* cr, const ui::RGBA& c) {
  cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
}

void setPaint(cairo_t* cr, const ui::Paint& paint) {
  if (paint.gradientStops.empty()) return setColor(cr, paint.color);
  cairo_pattern_t* pattern = cairo_pattern_create_linear(paint.gradientStart.x, paint.gradientStart.y,
                                                         paint.gradientEnd.x, paint.gradientEnd.y);
  std::size_t count = paint.gradientStops.size();
  for (std::size_t i = 0; i < count; ++i) {
    const auto& c = paint.gradientStops[i];
    double offset = count == 1 ? 0 : static_cast<double>(i) / static_cast<double>(count - 1);
    cairo_pattern_add_color_stop_rgba(pattern, offset, c.red, c.green, c.blue, c.alpha);
  }
  cairo_set_source(cr, pattern);
  cairo_pattern_destroy(pattern);
}

std::vector<double> dashes(ui::LinePattern pattern, double thickness) {
  double dot = std::max(thickness, 1.0), dash = 4 * dot, gap = 2 * dot;
  switch (pattern) {
    case ui::LinePattern::Solid:
      return {};
    case ui::LinePattern::Dot:
      return {dot, gap};
    case ui::LinePattern::Dash:
      return {dash, gap};
    case ui::LinePattern::DashDot:
      return {dash, gap, dot, gap};
    case ui::LinePattern::DashDotDot:
      return {dash, gap, dot, gap, dot, gap};
  }
  return {};
}

void strokeWith(cairo_t* cr, const ui::StrokeStyle& style) {
  cairo_set_line_width(cr, style.lineWidth);
  cairo_set_line_cap(cr, style.lineCap == ui::LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                         : style.lineCap == ui::LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                                : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, style.lineJoin == ui::LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                          : style.lineJoin == ui::LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                                  : CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr, style.miterLimit);
  cairo_set_dash(cr, style.dash.data(), static_cast<int>(style.dash.size()), style.dashPhase);
  cairo_stroke(cr);
}

void drawSymbolParts(cairo_t* cr, const ui::SymbolDrawing& symbol, ui::Rect rect, ui::FontWeight weight) {
  auto at = [&](ui::Point p) { return ui::Point{rect.x + p.x * rect.width, rect.y + p.y * rect.height}; };
  double lineWidth =
      symbol.regularLineWidth * ui::symbolWeightFactor(weight) * std::min(rect.width, rect.height);
  for (const auto& part : symbol.parts) {
    cairo_new_path(cr);
    cairo_set_operator(
        cr, part.kind == ui::SymbolPart::Kind::ClearedPolyline ? CAIRO_OPERATOR_CLEAR : CAIRO_OPERATOR_OVER);
    switch (part.kind) {
      case ui::SymbolPart::Kind::StrokedPolyline:
      case ui::SymbolPart::Kind::ClearedPolyline:
      case ui::SymbolPart::Kind::FilledPolygon: {
        for (std::size_t i = 0; i < part.points.size(); ++i) {
          ui::Point p = at(part.points[i]);
          i == 0 ? cairo_move_to(cr, p.x, p.y) : cairo_line_to(cr, p.x, p.y);
        }
        if (part.kind == ui::SymbolPart::Kind::FilledPolygon) {
          cairo_close_path(cr);
          cairo_fill(cr);
        } else {
          cairo_set_line_width(cr, lineWidth);
          cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
          cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
          cairo_stroke(cr);
        }
        break;
      }
      case ui::SymbolPart::Kind::FilledEllipse: {
        ui::Point centre = at(part.points[0]);
        cairo_save(cr);
        cairo_translate(cr, centre.x, centre.y);
        cairo_scale(cr, part.points[1].x * rect.width, part.points[1].y * rect.height);
        cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
        cairo_restore(cr);
        cairo_fill(cr);
        break;
      }
      case ui::SymbolPart::Kind::FilledRoundedRect: {
        ui::Point origin = at(part.points[0]);
        ui::Rect box{origin.x, origin.y, part.points[1].x * rect.width, part.points[1].y * rect.height};
        double radius = part.radius * std::min(rect.width, rect.height);
        appendShapePath(cr,
                        ui::ShapeGeometry{ui::ShapeOutline{ui::ShapeKind::RoundedRectangle, radius}, box});
        cairo_fill(cr);
        break;
      }
    }
  }
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

class Painter {
 public:
  explicit Painter(cairo_t* cr) : cr_(cr), pango_(createPangoContext()) {}
  ~Painter() { g_object_unref(pango_); }
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // A layer scaled to nothing draws nothing; cairo would refuse the matrix and stop drawing at all.
  bool skipping() const { return skipped_ > 0; }

  void operator()(const ui::PushLayer& layer) {
    if (skipping() || !layer.transform.inverted()) {
      ++skipped_;
      return;
    }
    cairo_save(cr_);
    cairo_matrix_t matrix{layer.transform.a, layer.transform.b,  layer.transform.c,
                          layer.transform.d, layer.transform.tx, layer.transform.ty};
    cairo_transform(cr_, &matrix);
    if (layer.clip) {
      appendShapePath(cr_, *layer.clip);
      cairo_clip(cr_);
    }
    bool grouped = layer.opacity < 1 || layer.shadow;
    if (grouped) cairo_push_group(cr_);
    layers_.push_back({grouped, layer.opacity, layer.shadow});
  }

  void operator()(const ui::PopLayer&) {
    if (skipping()) {
      --skipped_;
      return;
    }
    if (layers_.empty()) return;
    Open open = layers_.back();
    layers_.pop_back();
    if (open.grouped) {
      cairo_pattern_t* group = cairo_pop_group(cr_);
      if (open.shadow) drawShadow(group, *open.shadow);
      cairo_set_source(cr_, group);
      cairo_paint_with_alpha(cr_, open.opacity);
      cairo_pattern_destroy(group);
    }
    cairo_restore(cr_);
  }

  void operator()(const ui::FillShape& op) {
    appendShapePath(cr_, op.geometry);
    setPaint(cr_, op.paint);
    cairo_fill(cr_);
  }

  void operator()(const ui::StrokeShape& op) {
    appendShapePath(cr_, op.geometry, op.inside ? op.style.lineWidth / 2 : 0);
    setPaint(cr_, op.paint);
    strokeWith(cr_, op.style);
  }

  void operator()(const ui::DrawText& op) {
    for (const auto& line : op.lines) {
      PangoLayout* layout = createLineLayout(pango_, line.text, op.font);
      setPaint(cr_, op.paint);
      cairo_move_to(cr_, line.origin.x, line.origin.y);
      pango_cairo_show_layout(cr_, layout);
      double baseline = line.origin.y + static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
      g_object_unref(layout);
      if (!op.strikethrough) continue;
      // Our own line rather than pango's attribute: it keeps its thickness under any scale.
      double y = baseline - op.strikethroughOffset + op.strikethroughThickness / 2;
      cairo_new_path(cr_);
      cairo_move_to(cr_, line.origin.x, y);
      cairo_line_to(cr_, line.origin.x + line.width, y);
      setColor(cr_, op.strikethroughColor);
      ui::StrokeStyle style;
      style.lineWidth = op.strikethroughThickness;
      style.dash = dashes(op.strikethroughPattern, op.strikethroughThickness);
      strokeWith(cr_, style);
    }
  }

  void operator()(const ui::DrawSymbol& op) {
    const ui::SymbolDrawing* symbol = ui::findSymbol(op.name);
    if (!symbol || op.rect.width <= 0 || op.rect.height <= 0) return;
    // The symbol becomes a mask, so gradients and cut-outs work alike.
    cairo_push_group(cr_);
    cairo_set_source_rgba(cr_, 0, 0, 0, 1);
    drawSymbolParts(cr_, *symbol, op.rect, op.weight);
    cairo_pattern_t* mask = cairo_pop_group(cr_);
    setPaint(cr_, op.paint);
    cairo_mask(cr_, mask);
    cairo_pattern_destroy(mask);
  }

  void operator()(const ui::DrawSpinner& op) {
    constexpr int spokes = 8;
    double radius = std::min(op.rect.width, op.rect.height) / 2;
    for (int i = 0; i < spokes; ++i) {
      double angle = 2 * std::numbers::pi * i / spokes;
      double c = std::cos(angle), s = std::sin(angle);
      cairo_new_path(cr_);
      cairo_move_to(cr_, op.rect.midX() + c * radius * 0.45, op.rect.midY() + s * radius * 0.45);
      cairo_line_to(cr_, op.rect.midX() + c * radius * 0.9, op.rect.midY() + s * radius * 0.9);
      ui::RGBA color = op.color;
      color.alpha *= 0.25 + 0.75 * i / (spokes - 1);
      setColor(cr_, color);
      ui::StrokeStyle style;
      style.lineWidth = radius * 0.18;
      style.lineCap = ui::LineCap::Round;
      strokeWith(cr_, style);
    }
  }

 private:
  struct Open {
    bool grouped;
    double opacity;
    std::optional<ui::ShadowSpec> shadow;
  };

  // cairo has no blur: the shape's silhouette is stamped around the offset in a small disc of
  // samples, which reads as a soft shadow at widget sizes.
  void drawShadow(cairo_pattern_t* group, const ui::ShadowSpec& shadow) {
    constexpr int rings = 3, perRing = 8;
    std::vector<ui::Point> samples{{0, 0}};
    for (int ring = 1; ring <= rings && shadow.radius > 0; ++ring) {
      for (int k = 0; k < perRing; ++k) {
        double angle = 2 * std::numbers::pi * k / perRing;
        double distance = shadow.radius * ring / rings;
        samples.push_back({std::cos(angle) * distance, std::sin(angle) * distance});
      }
    }
    ui::RGBA color = shadow.color;
    color.alpha /= static_cast<double>(samples.size()) / 2.5;
    for (const auto& sample : samples) {
      cairo_save(cr_);
      cairo_translate(cr_, shadow.x + sample.x, shadow.y + sample.y);
      setColor(cr_, color);
      cairo_mask(cr_, group);
      cairo_restore(cr_);
    }
  }

  cairo_t* cr_;
  PangoContext* pango_;
  std::vector<Open> layers_;
  int skipped_ = 0;
};

void paintRecord(cairo_t* cr, const ui::LayoutRecord& record, const RenderOptions& options) {
  cairo_scale(cr, options.scale, options.scale);
  if (options.background.alpha > 0) {
    setColor(cr, options.background);
    cairo_paint(cr);
  }
  Painter painter(cr);
  for (const auto& op : record.operations) {
    bool structural = std::holds_alternative<ui::PushLayer>(op) || std::holds_alternative<ui::PopLayer>(op);
    if (structural || !painter.skipping()) std::visit(painter, op);
  }
}

int pixels(double points, double scale) {
  return std::max(1, static_cast<int>(std::ceil(points * scale - 1e-9)));
}

cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

ui::RGBA Bitmap::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return ui::RGBA::clear();
  const unsigned char* p =
      &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
              4];
  return {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0};
}

namespace {

// The rows of the record from device row `top` on, drawn afresh over the whole of the surface and
// clipped to the canvas's `height` rows, as a surface of the canvas's own size would clip them.
void paintRows(cairo_surface_t* surface, const ui::LayoutRecord& record, const RenderOptions& options,
               int top, int height) {
  cairo_t* cr = cairo_create(surface);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_translate(cr, 0, -top);
  cairo_rectangle(cr, 0, 0, cairo_image_surface_get_width(surface), height);
  cairo_clip(cr);
  paintRecord(cr, record, options);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
}

// How far, in device pixels, the drawing of the record can reach beyond the pixels of what casts it:
// the farthest shadow, through the scales of the layers around it (bounded from above), plus a pixel
// of antialiasing on either side.
int reachInPixels(const ui::LayoutRecord& record, double scale) {
  std::vector<double> scales{scale};
  double reach = 0;
  for (const auto& op : record.operations) {
    if (const auto* layer = std::get_if<ui::PushLayer>(&op)) {
      const ui::AffineTransform& t = layer->transform;
      scales.push_back(scales.back() * std::sqrt(t.a * t.a + t.b * t.b + t.c * t.c + t.d * t.d));
      if (const auto& shadow = layer->shadow) {
        reach = std::max(reach, scales.back() * (std::abs(shadow->x) + std::abs(shadow->y) + shadow->radius));
      }
    } else if (std::holds_alternative<ui::PopLayer>(op) && scales.size() > 1) {
      scales.pop_back();
    }
  }
  return static_cast<int>(std::ceil(reach)) + 2;
}

// The record drawn on a new image surface of its whole size; the caller destroys it.
cairo_surface_t* paintedSurface(const ui::LayoutRecord& record, const RenderOptions& options) {
  const int height = pixels(record.canvas.height, options.scale);
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels(record.canvas.width, options.scale), height);
  paintRows(surface, record, options, 0, height);
  return surface;
}

// Row y of the surface as straight RGBA: cairo keeps premultiplied native-endian ARGB.
void straightRow(cairo_surface_t* surface, int y, unsigned char* out) {
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const auto* row = reinterpret_cast<const std::uint32_t*>(
      data + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface));
  int width = cairo_image_surface_get_width(surface);
  for (int x = 0; x < width; ++x, out += 4) {
    std::uint32_t argb = row[x];
    unsigned a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    if (a != 0 && a != 255) {
      r = (r * 255 + a / 2) / a;
      g = (g * 255 + a / 2) / a;
      b = (b * 255 + a / 2) / a;
    }
    out[0] = static_cast<unsigned char>(r);
    out[1] = static_cast<unsigned char>(g);
    out[2] = static_cast<unsigned char>(b);
    out[3] = static_cast<unsigned char>(a);
  }
}

// PNG bytes of straight RGBA rows handed out one at a time by `rowAt`.
base::Result<std::string> encodeRows(int width, int height,
                                     const std::function<const unsigned char*(int)>& rowAt) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return base::Error{"PNG: cannot create the encoder"};
  png_infop info = png_create_info_struct(png);
  std::string out;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return base::Error{"PNG: encoding failed"};
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t length) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), length);
      },
      nullptr);
  // A low level and no row filters: on flat widget art the default level and the adaptive filters
  // triple the time for a few percent of size.
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(rowAt(y)));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace

Bitmap renderBitmap(const ui::LayoutRecord& record, const RenderOptions& options) {
  cairo_surface_t* surface = paintedSurface(record, options);
  Bitmap bitmap;
  bitmap.width = cairo_image_surface_get_width(surface);
  bitmap.height = cairo_image_surface_get_height(surface);
  std::size_t rowBytes = static_cast<std::size_t>(bitmap.width) * 4;
  bitmap.pixels.resize(rowBytes * static_cast<std::size_t>(bitmap.height));
  for (int y = 0; y < bitmap.height; ++y)
    straightRow(surface, y, &bitmap.pixels[rowBytes * static_cast<std::size_t>(y)]);
  cairo_surface_destroy(surface);
  return bitmap;
}

base::Result<std::string> encodePNG(const Bitmap& bitmap) {
  std::size_t rowBytes = static_cast<std::size_t>(bitmap.width) * 4;
  return encodeRows(bitmap.width, bitmap.height,
                    [&](int y) { return &bitmap.pixels[rowBytes * static_cast<std::size_t>(y)]; });
}

base::Result<std::string> renderPNG(const ui::LayoutRecord& record, const RenderOptions& options) {
  // Drawn a band of rows at a time and encoded row by row: a widget at 3x would otherwise hold
  // megabytes of pixels, and every translucent layer as many again. Each band is drawn with a margin
  // as deep as the farthest shadow reaches, so that what falls into it from beyond its rows is there.
  const int width = pixels(record.canvas.width, options.scale);
  const int height = pixels(record.canvas.height, options.scale);
  const int band = std::min(height, kBandRows);
  const int margin = reachInPixels(record, options.scale);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, band + 2 * margin);
  int bandTop = 0;
  bool painted = false;
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * 4);
  auto png = encodeRows(width, height, [&](int y) {
    if (!painted || y >= bandTop + band) {
      bandTop = y;
      paintRows(surface, record, options, bandTop - margin, height);
      painted = true;
    }
    straightRow(surface, y - bandTop + margin, row.data());
    return row.data();
  });
  cairo_surface_destroy(surface);
  return png;
}

base::Result<std::string> renderSVG(const ui::LayoutRecord& record, const RenderOptions& options) {
  std::string out;
  cairo_surface_t* surface = cairo_svg_surface_create_for_stream(
      appendToString, &out, record.canvas.width * options.scale, record.canvas.height * options.scale);
  cairo_t* cr = cairo_create(surface);
  paintRecord(cr, record, options);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS)
    return base::Error{std::string("SVG: ") + cairo_status_to_string(status)};
  return out;
}

base::Status writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return base::Error{path + ": " + std::strerror(errno)};
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) return base::Error{path + ": write failed"};
  return {};
}

}  // namespace pellory::drawing
