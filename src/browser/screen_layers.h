// What is on the screen, bottom first (the browser, then each popup, the editor or the
// saver over it), so that a picture of a new height is laid out again at once: each
// layer draws itself anew from its own state over the ones below.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace kestro {

class Machine;

class ScreenLayers {
 public:
  // Takes its layer off the stack when it goes.
  class [[nodiscard]] Layer {
   public:
    explicit Layer(ScreenLayers& layers) : layers_(&layers) {}
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;
    ~Layer() { layers_->draws_.pop_back(); }

   private:
    ScreenLayers* layers_;
  };

  // `draw` puts the layer on the screen as it stands now; a popup that keeps the cells
  // under it takes them again first.
  Layer Push(const Machine& m, std::function<void()> draw);

  // When the picture changed its height since the layers were drawn: each one again,
  // bottom first. True when it drew.
  bool Follow(Machine& m);

 private:
  std::vector<std::function<void()>> draws_;
  uint32_t drawnFor_ = 0;  // the picture's generation the layers were drawn for
};

}  // namespace kestro
