#include "watchapp/watch_ai_creation_view.h"

#include "watchapp/pulse_modifier.h"
#include "watchapp/watch_ai_item_row.h"

namespace pellory::watchapp {

namespace {

using Model = WatchAICreationViewModel;
using Phase = Model::Phase;

const ui::Animation kDefault = ui::Animation::defaultAnimation();

ui::Font bold(double size) {
  return ui::Font::system(size, ui::FontWeight::Bold);
}

// The wide gradient buttons: the label white across the full width, 28 points high.
ui::View gradientLabel(std::vector<ui::View> content) {
  const ui::LinearGradient gradient{
      {ui::Color::indigo(), ui::Color::pink()}, ui::UnitPoint::topTrailing(), ui::UnitPoint::bottomLeading()};
  return ui::HStack(std::move(content), {.alignment = ui::VerticalAlignment::Center, .spacing = 5})
      .foregroundStyle(ui::Color::white())
      .frame(ui::FlexibleFrame{.maxWidth = ui::kInfinity})
      .frame(std::nullopt, 28)
      .background(ui::RoundedRectangle(10, ui::CornerStyle::Continuous).fill(gradient));
}

ui::View buttonTitle(const char* key) {
  return ui::LocalizedText(key)
      .font(ui::Font::system(13, ui::FontWeight::Semibold))
      .lineLimit(1)
      .minimumScaleFactor(0.6);
}

ui::View headerRow(const std::shared_ptr<Model>& model, const ui::Binding<bool>& isPresented,
                   const ui::Environment& environment) {
  auto close = [model, isPresented] { WatchAICreationView::close(*model, isPresented); };
  // The two words read as the screen's one heading; the sparkles are decoration. The name is never
  // broken or squeezed; a longer text for "AI" (Arabic's two words) takes two lines, a word on each, and
  // shrinks until each word fits its line whole.
  return ui::HStack({
      ui::LocalizedText("Pellory")
          .font(bold(14))
          .foregroundStyle(ui::Color::gray())
          .fixedSize()
          .accessibilityLabel(environment.localized("Pellory") + " " + environment.localized("AI"))
          .accessibilityAddTraits(ui::AccessibilityTrait::header),
      ui::LocalizedText("AI")
          .font(bold(14))
          .foregroundStyle(ui::Color::primary())
          .lineLimit(2)
          .minimumScaleFactor(0.5)
          .accessibilityHidden(),
      ui::Image("sparkles")
          .font(ui::Font::system(12))
          .symbolEffect(ui::SymbolEffect::bounce(true), model->phase() == Phase::generating)
          .accessibilityHidden(),
      ui::Spacer(),
      ui::Button(ui::Action("close", close), iconBadge("xmark", 11, ui::Color::white(), 0.3)).id("close"),
  });
}

ui::View thinkingBlock() {
  return ui::VStack({ui::Spacer(),
                     ui::LocalizedText("OK let me think")
                         .font(ui::Font::system(14, ui::FontWeight::Semibold))
                         .foregroundStyle(ui::Color::primary())
                         .multilineTextAlignment(ui::TextAlignment::Center)
                         .fixedSize({.horizontal = false, .vertical = true})
                         .padding(ui::Edge::Horizontal, 8),
                     ui::Spacer(),
                     ui::ProgressView().foregroundStyle(ui::Color::white()).padding(ui::Edge::Bottom, 4)},
                    {.alignment = ui::HorizontalAlignment::Center, .spacing = 8})
      .frame(ui::FlexibleFrame{.maxWidth = ui::kInfinity, .maxHeight = ui::kInfinity});
}

// A submitted text replaces the request, never adds to it.
std::function<void(std::string)> submitText(const std::shared_ptr<Model>& model) {
  return [model](std::string text) { model->setUserText(std::move(text), kDefault); };
}

ui::View textPanel(const std::shared_ptr<Model>& model) {
  std::vector<ui::View> lines;
  if (model->userText().empty()) {
    lines.push_back(ui::LocalizedText("Speak or type tasks, plans or habits to add. Example:")
                        .font(ui::Font::system(11))
                        .foregroundStyle(ui::Color::gray()));
    lines.push_back(
        ui::Text(model->exampleAdvice())
            .font(ui::Font::system(12))
            .foregroundStyle(ui::Color::gray())
            .frame(ui::FlexibleFrame{.maxWidth = ui::kInfinity, .alignment = ui::Alignment::leading()}));
  } else {
    // While the phone transcribes, the words change as they come.
    const ui::AccessibilityTraits live =
        model->phase() == Phase::streaming
            ? ui::AccessibilityTraits(ui::AccessibilityTrait::updatesFrequently)
            : ui::AccessibilityTraits();
    lines.push_back(
        ui::Text(model->userText())
            .font(ui::Font::system(12, ui::FontWeight::Medium))
            .foregroundStyle(ui::Color::primary())
            .accessibilityAddTraits(live)
            .frame(ui::FlexibleFrame{.maxWidth = ui::kInfinity, .alignment = ui::Alignment::leading()}));
  }
  // The strip the panel keeps in view, so that the newest dictated words show.
  lines.push_back(ui::View(ui::Color::clear()).frame(std::nullopt, 1).id("bottom"));
  const ui::View column =
      ui::VStack(std::move(lines), {.alignment = ui::HorizontalAlignment::Leading, .spacing = 4})
          .padding(ui::EdgeInsets{8, 8, 8, 32})
          .frame(ui::FlexibleFrame{.maxWidth = ui::kInfinity, .alignment = ui::Alignment::leading()});
  const ui::View panel = ui::ScrollView(column, {.scrolledTo = "bottom", .anchor = ui::UnitPoint::bottom()})
                             .animation(ui::Animation::easeOut(0.25), model->userText());
  if (model->phase() != Phase::input) return panel;
  // The whole panel takes the tap, not only its words.
  return ui::TextFieldLink(submitText(model), panel.contentShape(ui::Rectangle())).id("text panel");
}

ui::View microphoneControl(const std::shared_ptr<Model>& model, bool pulseIsOn) {
  const bool streaming = model->phase() == Phase::streaming;
  const ui::View circle =
      ui::Circle().fill(streaming ? ui::Color::red() : ui::Color::gray().opacity(0.5)).frame(22, 22);
  const ui::View label = PulseModifier{.active = streaming, .isOn = pulseIsOn}.apply(circle).overlay(
      ui::Image(streaming ? "square.fill" : "mic.fill")
          .font(bold(streaming ? 8 : 10))
          .foregroundStyle(ui::Color::white()));
  // Always the button: while capture runs it must stop the microphone whatever the link does, and
  // without the phone its tap says "iPhone needed" (the text panel takes typing).
  return ui::Button(ui::Action("toggleStreaming", [model] { model->toggleStreaming(); }), label).id("mic");
}

ui::View inputBox(const std::shared_ptr<Model>& model, bool pulseIsOn) {
  const ui::Color fill =
      model->phase() == Phase::streaming ? ui::Color::pink().opacity(0.18) : ui::Color::gray().opacity(0.18);
  return textPanel(model)
      .background(ui::RoundedRectangle(10, ui::CornerStyle::Continuous).fill(fill))
      .clipShape(ui::RoundedRectangle(10, ui::CornerStyle::Continuous))
      .overlay(microphoneControl(model, pulseIsOn).padding(6), ui::Alignment::topTrailing())
      .frame(ui::FlexibleFrame{.maxHeight = ui::kInfinity, .alignment = ui::Alignment::top()});
}

ui::View generateButton(const std::shared_ptr<Model>& model) {
  // The tap returns at once; generation runs on as its own task.
  const ui::Action generate("generate", [model] { runloop::spawn(model->generate()); });
  return ui::Button(generate, gradientLabel({ui::Image("sparkles").font(bold(12)).accessibilityHidden(),
                                             buttonTitle("Generate")}))
      .transition(scaleAndFade())
      .id("generate");
}

ui::View composeColumn(const std::shared_ptr<Model>& model, const ui::Binding<bool>& isPresented,
                       bool pulseIsOn, const ui::Environment& environment) {
  std::vector<ui::View> rows{headerRow(model, isPresented, environment)};
  if (model->phase() == Phase::generating) {
    rows.push_back(thinkingBlock());
  } else {
    rows.push_back(inputBox(model, pulseIsOn));
    // Any character counts, spaces too.
    if (!model->userText().empty()) rows.push_back(generateButton(model));
  }
  return ui::VStack(std::move(rows), {.alignment = ui::HorizontalAlignment::Center, .spacing = 6});
}

ui::View resultColumn(const std::shared_ptr<Model>& model, const ui::Binding<bool>& isPresented,
                      const ui::Environment& environment) {
  std::vector<ui::View> rows;
  for (const wire::WatchAIItem& item : model->items()) {
    rows.push_back(WatchAIItemRow{item, [model, id = item.id] { model->deleteItem(id, kDefault); }});
  }
  const ui::Action addAll("addAll", [model, isPresented] {
    model->addAll();
    isPresented.set(false);
  });
  return ui::VStack({headerRow(model, isPresented, environment),
                     ui::ScrollView(ui::VStack(std::move(rows),
                                               {.alignment = ui::HorizontalAlignment::Center, .spacing = 4})),
                     ui::Button(addAll, gradientLabel({buttonTitle("Add all")})).id("add all")},
                    {.alignment = ui::HorizontalAlignment::Center, .spacing = 6});
}

ui::View notificationBanner(const std::string& text) {
  const ui::Shape box = ui::RoundedRectangle(12, ui::CornerStyle::Continuous);
  return ui::VStack({ui::Spacer(), ui::Text(text)
                                       .font(ui::Font::system(12, ui::FontWeight::Medium))
                                       .multilineTextAlignment(ui::TextAlignment::Center)
                                       .padding(8)
                                       .background(box.fill(ui::Color::black().opacity(0.85)))
                                       .overlay(box.stroke(ui::Color::white().opacity(0.15), 0.5))},
                    {.alignment = ui::HorizontalAlignment::Center})
      .padding(ui::Edge::Horizontal, 8)
      .padding(ui::Edge::Bottom, 8)
      .transition(WatchAICreationView::bannerTransition())
      // A message only: taps reach Generate and whatever else it covers.
      .allowsHitTesting(false)
      .id("notification banner");
}

}  // namespace

ui::Transition WatchAICreationView::bannerTransition() {
  return ui::Transition::move(ui::Edge::Bottom).combined(ui::Transition::opacity());
}

void WatchAICreationView::close(WatchAICreationViewModel& model, const ui::Binding<bool>& isPresented) {
  if (model.streamer().isRunning()) {
    model.streamer().stop();
    runloop::spawn(model.session().stopSpeechSession());
  }
  model.startOver(kDefault);
  isPresented.set(false);
}

ui::View WatchAICreationView::body(const ui::Environment& environment) const {
  const ui::View main = (viewModel->phase() == Phase::results
                             ? resultColumn(viewModel, isPresented, environment)
                             : composeColumn(viewModel, isPresented, microphonePulseIsOn, environment))
                            .padding(ui::Edge::Horizontal, 4);
  std::vector<ui::View> layers{main};
  if (viewModel->notification()) layers.push_back(notificationBanner(*viewModel->notification()));
  return ui::ZStack(std::move(layers)).navigationBarBackButtonHidden();
}

}  // namespace pellory::watchapp
