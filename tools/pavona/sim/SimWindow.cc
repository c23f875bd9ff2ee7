#include "tools/pavona/sim/SimWindow.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Label.h"
#include "platform/Log.h"
#include "platform/Renderer.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/Termination.h"
#include "platform/Utf.h"

#if PAVONA_HAVE_SDL2
#include <SDL.h>
#endif

namespace pavona::sim {

using namespace pavona::platform;

namespace {
constexpr double kFieldHeight = 88;  // points above the keyboard for the host text field
}

double SimWindow::fittingScale(double wanted, double width, double height, double displayWidth,
                               double displayHeight) {
  if (width <= 0 || height <= 0 || displayWidth <= 0 || displayHeight <= 0) return wanted;
  // Room for the window's frame and title bar, which the usable area still includes.
  constexpr double kFrameWidth = 16, kFrameHeight = 48;
  const double fit =
      std::min((displayWidth - kFrameWidth) / width, (displayHeight - kFrameHeight) / height);
  return std::max(0.25, std::min(wanted, fit));
}

std::string SimWindow::title(std::string_view said) {
  return said.empty() ? "Pavona" : "Pavona: " + Log::escape(said);
}

Rect SimWindow::keptOnDisplay(const Rect& window, const Rect& usable) {
  if (usable.width() <= 0 || usable.height() <= 0) return window;
  const double x = std::max(usable.minX(), std::min(window.minX(), usable.maxX() - window.width()));
  const double y =
      std::max(usable.minY(), std::min(window.minY(), usable.maxY() - window.height()));
  return {x, y, window.width(), window.height()};
}

#if PAVONA_HAVE_SDL2

namespace {

struct NamedDisplay {
  const char* driver;  // SDL's video driver for it
  std::string name;    // as the environment names it
};

std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// A Wayland display is a socket; without it the client library only complains on stderr.
bool waylandSocketExists(const std::string& name) {
  std::filesystem::path socket(name);
  if (socket.is_relative()) {
    const std::string runtime = environmentValue("XDG_RUNTIME_DIR");
    if (runtime.empty()) return false;
    socket = std::filesystem::path(runtime) / socket;
  }
  std::error_code ec;
  return std::filesystem::is_socket(socket, ec);
}

// Starts SDL's video on the first display the environment names that answers. SDL left to
// itself falls back to a driver without a screen, and the window would open where nobody sees
// it.
bool openVideo(std::string* why) {
  std::vector<NamedDisplay> displays;
  if (const std::string x11 = environmentValue("DISPLAY"); !x11.empty())
    displays.push_back({"x11", x11});
  if (const std::string wayland = environmentValue("WAYLAND_DISPLAY"); !wayland.empty())
    displays.push_back({"wayland", wayland});
  if (displays.empty()) {
    if (why != nullptr) *why = "no display (DISPLAY is not set)";
    return false;
  }
  std::string tried;
  for (const NamedDisplay& display : displays) {
    tried += (tried.empty() ? "" : " or ") + Log::escape(display.name, Log::kWholePath);
    if (display.driver == std::string_view("wayland") && !waylandSocketExists(display.name))
      continue;
    // A driver the user picks in SDL_VIDEODRIVER still wins over this hint.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, display.driver);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  }
  if (why != nullptr) *why = "no display at " + tried;
  return false;
}

}  // namespace

bool SimWindow::available(std::string* why) {
  if (!openVideo(why)) return false;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return true;
}

SimWindow::SimWindow(SimKeyboard& keyboard, double scale) : keyboard_(keyboard), scale_(scale) {}

int SimWindow::run() {
  std::string why;
  if (!openVideo(&why)) {
    std::cerr << "pavona sim: cannot open a window: " << why << "\n";
    return 1;
  }
  struct Quit {
    ~Quit() { SDL_Quit(); }
  } quit;
  auto& harness = keyboard_.harness();
  auto field = std::make_shared<View>(Rect{0, 0, 320, kFieldHeight});
  field->setBackgroundColor(Color::whiteColor());
  auto text = std::make_shared<Label>(Rect{12, 10, 296, kFieldHeight - 20});
  text->setNumberOfLines(0);
  text->setFont(Font::systemFont(17));
  field->addSubview(text);

  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int texW = 0, texH = 0;
  double scale = scale_;
  int finger = -1;     // the touch the held mouse button drives, -1 when none
  std::string status;  // what the title bar says after "Pavona"
  auto last = std::chrono::steady_clock::now();
  bool running = true;
  std::size_t shownUrls = 0;
  while (running && !Termination::requested()) {
    // Layout of the window follows the keyboard (rotation, height changes).
    View& input = harness.inputView();
    const double width = input.frame().width();
    const double height = kFieldHeight + input.frame().height();
    // The window fits the display it is on: a turned phone at twice its size would not.
    SDL_Rect usable{0, 0, 0, 0};
    const int display = window != nullptr ? SDL_GetWindowDisplayIndex(window) : 0;
    if (SDL_GetDisplayUsableBounds(std::max(display, 0), &usable) != 0) usable = {0, 0, 0, 0};
    scale = fittingScale(scale_, width, height, usable.w, usable.h);
    const int pw = static_cast<int>(width * scale), ph = static_cast<int>(height * scale);
    if (window == nullptr) {
      window =
          SDL_CreateWindow("Pavona", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, pw, ph, 0);
      renderer = window != nullptr ? SDL_CreateRenderer(window, -1, 0) : nullptr;
      if (renderer == nullptr) {
        std::cerr << "pavona sim: cannot open a window: " << Log::escape(SDL_GetError()) << "\n";
        return 1;
      }
    }
    if (pw != texW || ph != texH) {
      SDL_SetWindowSize(window, pw, ph);
      // A turned phone is wider: it stays on the display, its frame and title bar too.
      int x = 0, y = 0, top = 0, left = 0, bottom = 0, right = 0;
      SDL_GetWindowPosition(window, &x, &y);
      if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
      auto points = [](int x0, int y0, int w, int h) {
        return Rect{static_cast<double>(x0), static_cast<double>(y0), static_cast<double>(w),
                    static_cast<double>(h)};
      };
      const Rect framed =
          keptOnDisplay(points(x - left, y - top, pw + left + right, ph + top + bottom),
                        points(usable.x, usable.y, usable.w, usable.h));
      SDL_SetWindowPosition(window, static_cast<int>(framed.minX()) + left,
                            static_cast<int>(framed.minY()) + top);
      if (texture != nullptr) SDL_DestroyTexture(texture);
      texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  pw, ph);
      texW = pw;
      texH = ph;
    }
    field->setFrame({0, 0, width, kFieldHeight});
    text->setFrame({12, 10, width - 24, kFieldHeight - 20});
    text->setText(keyboard_.hostText() + "|");

    auto tap = [](std::string title) {
      SimStep step;
      step.kind = SimStep::Kind::Tap;
      step.text = std::move(title);
      return step;
    };
    // What the last key did not do is said once, in the title bar, until the next key that
    // works.
    auto say = [&](const std::string& what) {
      if (!running || what == status) return;
      status = what;
      SDL_SetWindowTitle(window, title(status).c_str());
    };
    // The keyboard comes back as on a phone, by a tap on the text field, or by F3.
    auto showKeyboard = [&]() {
      SimStep show;
      show.kind = SimStep::Kind::Show;
      say(keyboard_.run(show).value_or(""));
    };
    const std::string hiddenHint = "the keyboard is hidden: F3 or a click on the text shows it";
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      auto toKeyboard = [&](int x, int y) { return Point{x / scale, y / scale - kFieldHeight}; };
      switch (event.type) {
        case SDL_QUIT:
          running = false;
          break;
        case SDL_MOUSEBUTTONDOWN:
          if (event.button.button == SDL_BUTTON_LEFT) {
            Point p = toKeyboard(event.button.x, event.button.y);
            if (p.y < 0 && !harness.isShown()) {
              showKeyboard();
            } else if (!harness.isShown()) {
              say(hiddenHint);
            } else if (p.y >= 0 && finger < 0) {
              finger = harness.driver().touchDown(p);
            }
          }
          break;
        case SDL_MOUSEMOTION:
          if (finger >= 0) {
            harness.driver().moveTo(finger, toKeyboard(event.motion.x, event.motion.y));
          }
          break;
        case SDL_MOUSEBUTTONUP:
          if (finger >= 0 && event.button.button == SDL_BUTTON_LEFT) {
            harness.driver().moveTo(finger, toKeyboard(event.button.x, event.button.y));
            harness.driver().touchUp(finger);
            finger = -1;
          }
          break;
        case SDL_TEXTINPUT:
          // What the computer keyboard typed, shift and layout applied ("%", "A"): each
          // character taps the key that carries it, or does nothing when none does. Space
          // comes as a key below.
          for (const std::string& typed : Utf::codePoints(event.text.text)) {
            if (typed == " ") continue;
            if (!harness.isShown()) {
              say(hiddenHint);
              break;
            }
            say(keyboard_.run(tap(typed)).has_value() ? "no key for " + typed : "");
          }
          break;
        case SDL_KEYDOWN: {
          const SDL_Keycode key = event.key.keysym.sym;
          const Uint16 held = event.key.keysym.mod;
          const bool command = (held & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0;
          const bool modifier = key == SDLK_LCTRL || key == SDLK_RCTRL || key == SDLK_LALT ||
                                key == SDLK_RALT || key == SDLK_LGUI || key == SDLK_RGUI ||
                                key == SDLK_LSHIFT || key == SDLK_RSHIFT || key == SDLK_MODE;
          std::optional<std::string> error;
          if (key == SDLK_ESCAPE) {
            running = false;
          } else if (key == SDLK_F3) {
            showKeyboard();
          } else if (!harness.isShown() && !modifier) {
            say(hiddenHint);
          } else if (key == SDLK_F2) {
            SimStep rotate;
            rotate.kind = SimStep::Kind::Rotate;
            say(keyboard_.run(rotate).value_or(""));
          } else if (modifier) {
            // Ctrl pressed on its way to ctrl+a is not yet a key of its own.
          } else if (command) {
            // A phone keyboard has no ctrl, alt or system key: ctrl+a types nothing, and is
            // named as pressed (the keyboard has an a).
            const std::string chord = std::string((held & KMOD_CTRL) != 0 ? "ctrl+" : "") +
                                      ((held & KMOD_ALT) != 0 ? "alt+" : "") +
                                      ((held & KMOD_GUI) != 0 ? "super+" : "") +
                                      SDL_GetKeyName(key);
            say("no key for " + chord);
          } else if (key == SDLK_SPACE || key == SDLK_RETURN || key == SDLK_BACKSPACE) {
            const char* name = key == SDLK_SPACE    ? "space"
                               : key == SDLK_RETURN ? "return"
                                                    : "backspace";
            say(keyboard_.run(tap(name)).has_value() ? std::string("no key for ") + name : "");
          }
          break;
        }
        default:
          break;
      }
    }
    auto now = std::chrono::steady_clock::now();
    double dt = std::chrono::duration<double>(now - last).count();
    last = now;
    RunLoop::main()->advance(std::min(dt, 0.25));
    harness.settle();
    const auto urls = harness.openedURLs();
    for (; shownUrls < urls.size(); ++shownUrls) std::cout << "opened " << urls[shownUrls] << "\n";

    Bitmap top = Renderer::render(*field, scale, Color::whiteColor());
    Bitmap bottom = Renderer::render(input, scale, Color::rgb255(210, 213, 219));
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
      auto* rows = static_cast<unsigned char*>(pixels);
      auto blit = [&](const Bitmap& bitmap, int y0) {
        for (int y = 0; y < bitmap.height && y0 + y < texH; ++y) {
          int n = std::min(bitmap.width, texW);
          std::copy_n(bitmap.pixels.data() + static_cast<size_t>(y) * bitmap.width, n,
                      reinterpret_cast<std::uint32_t*>(rows + static_cast<size_t>(y0 + y) * pitch));
        }
      };
      blit(top, 0);
      blit(bottom, static_cast<int>(kFieldHeight * scale));
      SDL_UnlockTexture(texture);
    }
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    SDL_Delay(16);
  }
  if (texture != nullptr) SDL_DestroyTexture(texture);
  if (renderer != nullptr) SDL_DestroyRenderer(renderer);
  if (window != nullptr) SDL_DestroyWindow(window);
  std::cout << keyboard_.hostText() << "\n";
  return 0;
}

#else

bool SimWindow::available(std::string* why) {
  if (why != nullptr) *why = "this build has no window support (SDL2 was not found)";
  return false;
}

SimWindow::SimWindow(SimKeyboard& keyboard, double scale) : keyboard_(keyboard), scale_(scale) {}

int SimWindow::run() { return 1; }

#endif

}  // namespace pavona::sim
