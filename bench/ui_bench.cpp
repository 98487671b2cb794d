// A large home-screen widget with ten items (header, ten tinted rows with done indicators), laid out
// with pango text and rendered at 3×; the PNG encoder is measured against cairo's own writer.

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <sys/resource.h>

#include <string>

#include "palette/card_background.h"
#include "palette/color_dictionary.h"
#include "platform/drawing/pango_text_measurer.h"
#include "platform/drawing/renderer.h"
#include "platform/ui/layout.h"

namespace {

using namespace pellory;
using namespace pellory::ui;

constexpr Size kLargeWidget{364, 382};
constexpr double kScale = 3;

View itemRow(int index) {
  Color color = Color::named("Color-" + std::to_string(index % 12 + 1));
  bool done = index % 3 == 0;
  View title = Text("Item number " + std::to_string(index + 1) + " with a longer title")
                   .font(Font::caption().bold())
                   .foregroundStyle(color)
                   .lineLimit(2)
                   .frame({.maxWidth = kInfinity, .alignment = Alignment::leading()})
                   .padding(Edge::Vertical, 2.5);
  View indicator =
      Circle()
          .fill(done ? ShapeStyle(color) : ShapeStyle(palette::ColorDictionary::transparentGrayBackground()))
          .frame(20, 20)
          .padding(Edge::Vertical, 2);
  return HStack({title, indicator}).padding(Edge::Horizontal, 7).background(palette::cardBackground(color));
}

View widget() {
  std::vector<View> left, right;
  for (int i = 0; i < 10; ++i) (i < 5 ? left : right).push_back(itemRow(i));
  left.push_back(Spacer(0));
  right.push_back(Spacer(0));
  View header =
      HStack({Text("17 December").font(Font::system(18, FontWeight::Medium, FontDesign::Rounded)), Spacer(),
              Text("3 out of 10").font(Font::system(18, FontWeight::Medium, FontDesign::Rounded))})
          .padding(EdgeInsets{8, 12, 8, 12});
  View columns =
      HStack({VStack(left, {.spacing = 4}), VStack(right, {.spacing = 4})}).padding(Edge::Horizontal, 8);
  return VStack({header, columns}, {.spacing = 0}).background(Color::named("WidgetBackground"));
}

Environment environment() {
  Environment env;
  env.widgetFamily = base::WidgetFamily::systemLarge;
  env.displayScale = kScale;
  auto bundle = resources::ResourceBundle::load(resources::defaultResourcesRoot(), "PelloryWidgetExtension");
  if (bundle.ok()) env.resources = std::make_shared<resources::ResourceBundle>(std::move(*bundle));
  return env;
}

void reportPeakMemory(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_LayoutWidget(benchmark::State& state) {
  Environment env = environment();
  View view = widget();
  for (auto _ : state) {
    drawing::PangoTextMeasurer measurer;  // a fresh measurer per render, as a widget process has
    benchmark::DoNotOptimize(layout(view, kLargeWidget, env, measurer));
  }
  reportPeakMemory(state);
}
BENCHMARK(BM_LayoutWidget)->Unit(benchmark::kMillisecond);

void BM_LayoutAndRenderWidgetPNG(benchmark::State& state) {
  Environment env = environment();
  View view = widget();
  std::size_t bytes = 0;
  for (auto _ : state) {
    drawing::PangoTextMeasurer measurer;
    auto record = layout(view, kLargeWidget, env, measurer);
    auto png = drawing::renderPNG(record, {kScale, RGBA::clear()});
    bytes = png.ok() ? png->size() : 0;
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["png_KiB"] = static_cast<double>(bytes) / 1024.0;
  reportPeakMemory(state);
}
BENCHMARK(BM_LayoutAndRenderWidgetPNG)->Unit(benchmark::kMillisecond);

drawing::Bitmap renderedWidget() {
  Environment env = environment();
  drawing::PangoTextMeasurer measurer;
  return drawing::renderBitmap(layout(widget(), kLargeWidget, env, measurer), {kScale, RGBA::clear()});
}

void BM_EncodeLibpngLowLevel(benchmark::State& state) {
  drawing::Bitmap bitmap = renderedWidget();
  for (auto _ : state) benchmark::DoNotOptimize(drawing::encodePNG(bitmap));
}
BENCHMARK(BM_EncodeLibpngLowLevel)->Unit(benchmark::kMillisecond);

// Baseline: cairo's own PNG writer on the same pixels.
void BM_EncodeCairoWriter(benchmark::State& state) {
  drawing::Bitmap bitmap = renderedWidget();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bitmap.width, bitmap.height);
  unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < bitmap.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < bitmap.width; ++x) {
      RGBA c = bitmap.at(x, y);
      auto channel = [&](double v) { return static_cast<std::uint32_t>(v * c.alpha * 255 + 0.5); };
      row[x] = (channel(1) << 24) | (channel(c.red) << 16) | (channel(c.green) << 8) | channel(c.blue);
    }
  }
  cairo_surface_mark_dirty(surface);
  for (auto _ : state) {
    std::string out;
    cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* bytes, unsigned int length) {
          static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(bytes), length);
          return CAIRO_STATUS_SUCCESS;
        },
        &out);
    benchmark::DoNotOptimize(out);
  }
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_EncodeCairoWriter)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
