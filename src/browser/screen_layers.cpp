#include "browser/screen_layers.h"

#include <utility>

#include "platform/machine.h"

namespace kestro {

ScreenLayers::Layer ScreenLayers::Push(const Machine& m, std::function<void()> draw) {
  // The first layer is drawn on the picture as it is now.
  if (draws_.empty()) drawnFor_ = m.PictureGeneration();
  draws_.push_back(std::move(draw));
  return Layer(*this);
}

bool ScreenLayers::Follow(Machine& m) {
  if (drawnFor_ == m.PictureGeneration()) return false;
  drawnFor_ = m.PictureGeneration();
  // A layer may itself wait for a key (never while drawing), so the loop is by index.
  for (size_t i = 0; i < draws_.size(); ++i) draws_[i]();
  return true;
}

}  // namespace kestro
