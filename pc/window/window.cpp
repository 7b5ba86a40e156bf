#include "pc/window/window.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <algorithm>
#include <cstring>

namespace pc {

namespace {

constexpr int bell_hz = 800;
constexpr int amplitude = 2500;

// The pointer's arrow: X outline, o inside, hot spot at the top-left corner.
constexpr const char* arrow[] = {
    "X..........", "XX.........", "XoX........", "XooX.......", "XoooX......", "XooooX.....",
    "XoooooX....", "XooooooX...", "XoooooooX..", "XooooooooX.", "XoooooXXXXX", "XooXooX....",
    "XoX.XooX...", "XX..XooX...", "X....XooX..", ".....XooX..", "......XX...",
};

void draw_pointer(rgb_image& img, bool text_mode, int x, int y) {
    // Screen pixels of the pointer map onto the picture, whose text cells may be
    // nine pixels wide.
    int cell_w = img.width / 80;
    if (text_mode) {
        // As the text pointer does: the cell under it in inverted colours.
        int left = x / 8 * cell_w, top = y / 14 * 14;
        for (int r = 0; r < 14; ++r)
            for (int c = 0; c < cell_w; ++c) {
                uint32_t& p = img.pixels[size_t((top + r) * img.width + left + c)];
                p = ~p & 0xFFFFFF;
            }
        return;
    }
    int px = x * cell_w / 8;
    for (int r = 0; r < int(std::size(arrow)); ++r)
        for (int c = 0; arrow[r][c]; ++c) {
            char m = arrow[r][c];
            int ix = px + c, iy = y + r;
            if (m == '.' || ix >= img.width || iy >= img.height) continue;
            img.pixels[size_t(iy * img.width + ix)] = m == 'X' ? 0x000000 : 0xFFFFFF;
        }
}

int scale_for_display() {
    SDL_Rect bounds;
    if (SDL_GetDisplayUsableBounds(0, &bounds) != 0) return 1;
    int k = 1;
    while (k < 4 && (k + 1) * 640 * 10 <= bounds.w * 9 && (k + 1) * 480 * 10 <= bounds.h * 9) ++k;
    return k;
}

int button_bit(uint8_t button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    default: return 0;
    }
}

// SDL looks for a Wayland display among its drivers, and libwayland, when it has
// no runtime directory to find one in (sudo, su, a service, a container), says so
// on stderr ("XDG_RUNTIME_DIR is invalid or not set") although X11 works. Where
// no Wayland display can be reached, SDL is given its own list of drivers without
// Wayland; a driver the user names in SDL_VIDEODRIVER is left alone.
void leave_out_unreachable_wayland() {
    if (SDL_getenv("SDL_VIDEODRIVER")) return;
    const char* display = SDL_getenv("WAYLAND_DISPLAY");
    const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
    // What libwayland needs: an absolute display path, or an absolute runtime directory.
    if ((display && display[0] == '/') || (runtime && runtime[0] == '/')) return;
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* name = SDL_GetVideoDriver(i);
        if (!name || std::strcmp(name, "wayland") == 0) continue;
        if (!drivers.empty()) drivers += ',';
        drivers += name;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

}  // namespace

window_frontend::~window_frontend() { stop(); }

bool window_frontend::start(std::string& error) {
    if (started_) return true;
    leave_out_unreachable_wayland();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot open a display: ") + SDL_GetError();
        return false;
    }
    // Without a display SDL settles for a driver that draws nowhere; that is no
    // window unless someone asked for it (the tests do).
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    bool nowhere = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (nowhere && !(asked && std::strcmp(asked, driver) == 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        error = "no display to open a window on";
        return false;
    }
    // On X11 the window's own framebuffer lives in memory shared with the display
    // and sends only the rectangles that changed; SDL's default there draws each
    // picture through a renderer, whole (milliseconds a key in a large window).
    if (driver && std::strcmp(driver, "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    int k = scale_for_display();
    window_ = SDL_CreateWindow("gwpc", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * k, 480 * k,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Surface* surface = window_ ? SDL_GetWindowSurface(window_) : nullptr;
    if (!surface || (surface->format->BytesPerPixel != 4 && surface->format->BytesPerPixel != 2)) {
        error = surface ? "cannot open a window: the display's pixel format is not one of 16 or 32 bits"
                        : std::string("cannot open a window: ") + SDL_GetError();
        if (window_) SDL_DestroyWindow(window_);
        window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_StartTextInput();
    started_ = true;
    closed_ = false;
    stale_ = true;
    last_ = fingerprint{};
    host_pointer_ = -1;
    open_audio();
    return true;
}

void window_frontend::stop() {
    if (!started_) return;
    if (audio_) {
        SDL_CloseAudioDevice(audio_);
        audio_ = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    surface_w_ = surface_h_ = 0;
    shown_ = rgb_image{};
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The last user of SDL lets it release what it holds besides the subsystems.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    started_ = false;
}

bool window_frontend::poll_due() const {
    if (!started_) return false;
    constexpr uint64_t upkeep_ms = 5000;
    return SDL_GetTicks64() >= polled_ms_ + upkeep_ms ||
           SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
}

bool window_frontend::poll(input_sink& sink) {
    if (!started_) return !closed_;
    polled_ms_ = SDL_GetTicks64();
    SDL_Event e;
    std::vector<uint16_t> words;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            closed_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
            else stale_ = true;  // exposed, resized, restored: draw again
            break;
        case SDL_KEYDOWN: {
            uint16_t word;
            if (window_key_word(e.key.keysym.sym, e.key.keysym.mod, word)) sink.key(word);
            break;
        }
        case SDL_TEXTINPUT:
            if (window_text_is_key(uint16_t(SDL_GetModState()))) break;
            words.clear();
            window_text_keys(e.text.text, words);
            for (uint16_t w : words) sink.key(w);
            break;
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int wx = e.type == SDL_MOUSEMOTION ? e.motion.x : e.button.x;
            int wy = e.type == SDL_MOUSEMOTION ? e.motion.y : e.button.y;
            if (e.type == SDL_MOUSEBUTTONDOWN) buttons_ |= button_bit(e.button.button);
            if (e.type == SDL_MOUSEBUTTONUP) buttons_ &= ~button_bit(e.button.button);
            int w, h, sx, sy;
            SDL_GetWindowSize(window_, &w, &h);
            window_to_screen(fit_picture(w, h), wx, wy, sx, sy);
            sink.mouse(sx, sy, buttons_);
            break;
        }
        default:
            break;
        }
    }
    return !closed_;
}

bool window_frontend::present(const devices::video_adapter& video, const drivers::mouse_driver* mouse) {
    if (!started_) return false;
    fingerprint f;
    f.picture = stamp_of(video);
    f.pointer = mouse && mouse->pointer_shown();
    if (f.pointer) {
        f.pointer_x = mouse->x();
        f.pointer_y = mouse->y();
    }
    // The host's pointer whenever the PC shows none of its own (no driver, or a
    // program that keeps it hidden), so the window never leaves the user blind.
    int host_pointer = f.pointer ? SDL_DISABLE : SDL_ENABLE;
    if (host_pointer != host_pointer_) SDL_ShowCursor(host_pointer_ = host_pointer);
    if (f == last_) {
        if (!stale_) return false;
        render();
        return true;
    }
    last_ = f;
    frame_ = video.scan_out();
    if (f.pointer) draw_pointer(frame_, !video.graphics(), f.pointer_x, f.pointer_y);
    ++pictures_;
    render();
    return true;
}

int window_frontend::event_fd() const {
    if (!window_) return -1;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display)
        return ConnectionNumber(info.info.x11.display);
#endif
    return -1;
}

void window_frontend::render() {
    SDL_Rect changed;
    if (draw(changed)) SDL_UpdateWindowSurfaceRects(window_, &changed, 1);
}

void window_frontend::scale(SDL_Surface* s, const picture_rect& r) {
    const picture_rect& place = scaler_.place();
    int bpp = s->format->BytesPerPixel;
    auto* base = static_cast<uint8_t*>(s->pixels);
    // The picture has few colours, and runs of one: the last one mapped is kept.
    uint32_t last_rgb = ~0u, last_native = 0;
    for (int y = r.y; y < r.y + r.h; ++y) {
        uint8_t* row = base + size_t(y) * size_t(s->pitch) + size_t(r.x) * size_t(bpp);
        int source_row = scaler_.row(y - place.y);
        if (y > r.y && scaler_.row(y - 1 - place.y) == source_row) {
            std::memcpy(row, row - s->pitch, size_t(r.w) * size_t(bpp));  // the same picture row again
            continue;
        }
        const uint32_t* src = &frame_.pixels[size_t(source_row) * size_t(frame_.width)];
        for (int x = 0; x < r.w; ++x) {
            uint32_t rgb = src[scaler_.column(r.x + x - place.x)];
            if (rgb != last_rgb) {
                last_rgb = rgb;
                last_native = SDL_MapRGB(s->format, uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
            }
            if (bpp == 4) reinterpret_cast<uint32_t*>(row)[x] = last_native;
            else reinterpret_cast<uint16_t*>(row)[x] = uint16_t(last_native);
        }
    }
}

bool window_frontend::draw(SDL_Rect& changed) {
    SDL_Surface* s = SDL_GetWindowSurface(window_);  // a new one after a resize
    if (!s || frame_.width <= 0 || frame_.height <= 0) return false;
    bool whole = stale_ || s->w != surface_w_ || s->h != surface_h_ || frame_.width != shown_.width ||
                 frame_.height != shown_.height;
    // Otherwise the smallest rectangle around what changed: a key's letter and the cursor.
    picture_box box = whole ? picture_box{0, 0, frame_.width - 1, frame_.height - 1} : changed_box(frame_, shown_);
    if (box.empty()) return false;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
    if (whole) {
        surface_w_ = s->w;
        surface_h_ = s->h;
        scaler_.lay_out(frame_.width, frame_.height, fit_picture(s->w, s->h));
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));  // the bars beside the picture
    }
    picture_rect r = scaler_.window_rect(box);
    scale(s, r);
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    shown_ = frame_;
    stale_ = false;
    changed = whole ? SDL_Rect{0, 0, s->w, s->h} : SDL_Rect{r.x, r.y, r.w, r.h};
    return true;
}

bool window_frontend::screenshot(rgb_image& out, std::string& error) {
    if (!started_) return error = "the window is not open", false;
    render();
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    if (!s) return error = std::string("cannot read the window back: ") + SDL_GetError(), false;
    out.width = s->w;
    out.height = s->h;
    out.pixels.assign(size_t(s->w) * size_t(s->h), 0);
    if (SDL_ConvertPixels(s->w, s->h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_RGB888,
                          out.pixels.data(), s->w * 4) != 0)
        return error = std::string("cannot read the window back: ") + SDL_GetError(), false;
    for (uint32_t& p : out.pixels) p &= 0xFFFFFF;
    return true;
}

namespace {
// Probing for sound where there is none makes the sound library complain on
// stderr: look for a sound server or device first.
bool host_has_sound() {
    if (std::getenv("SDL_AUDIODRIVER") || std::getenv("PULSE_SERVER")) return true;
    if (::access("/dev/snd", F_OK) == 0) return true;
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    if (!run) return false;
    std::string dir = run;
    return ::access((dir + "/pulse/native").c_str(), F_OK) == 0 || ::access((dir + "/pipewire-0").c_str(), F_OK) == 0;
}
}  // namespace

void window_frontend::open_audio() {
    if (!host_has_sound()) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;  // no sound, and nothing else lost
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    want.callback = &window_frontend::audio_callback;
    want.userdata = this;
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!audio_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    audio_rate_ = have.freq;
    SDL_PauseAudioDevice(audio_, 0);
}

void window_frontend::tone(uint32_t hz) { tone_hz_ = hz; }

void window_frontend::bell() { bell_samples_ = audio_rate_ / 5; }

void window_frontend::audio_callback(void* self, uint8_t* stream, int len) {
    auto* w = static_cast<window_frontend*>(self);
    auto* out = reinterpret_cast<int16_t*>(stream);
    int n = len / 2;
    uint32_t hz = w->tone_hz_;
    if (!hz && w->bell_samples_.load() > 0) {
        hz = bell_hz;
        w->bell_samples_ -= n;
    }
    double step = hz ? double(hz) / w->audio_rate_ : 0;
    for (int i = 0; i < n; ++i) {
        if (!hz) {
            out[i] = 0;
            continue;
        }
        w->phase_ += step;
        if (w->phase_ >= 1) w->phase_ -= 1;
        out[i] = int16_t(w->phase_ < 0.5 ? amplitude : -amplitude);
    }
}

}  // namespace pc
