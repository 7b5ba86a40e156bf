#pragma once
// The window frontend: the adapter's picture in an SDL2 window, scaled into the
// monitor's 4:3 shape at a comfortable size, with the mouse pointer drawn over it;
// keys as BIOS key words, the pointer for the mouse driver, the speaker's tones and
// the bell as sound. It runs on the CPU's thread: poll() and present() are called
// from relax(), and present() draws only when the picture changed, and then only
// the part that changed: the picture is scaled into the window's own framebuffer
// and just that rectangle goes to the display.
#include <atomic>
#include <cstdint>
#include <string>

#include "pc/devices/rgb_image.h"
#include "pc/devices/text_screen.h"
#include "pc/devices/video_adapter.h"
#include "pc/drivers/mouse.h"
#include "pc/front/input_sink.h"
#include "pc/front/picture_change.h"
#include "pc/window/window_input.h"
#include "pc/window/window_scale.h"

struct SDL_Window;
struct SDL_Surface;
struct SDL_Rect;

namespace pc {

class window_frontend {
public:
    window_frontend() = default;
    ~window_frontend();
    window_frontend(const window_frontend&) = delete;
    window_frontend& operator=(const window_frontend&) = delete;

    // Opens the window. False with a reason when no display can be opened.
    bool start(std::string& error);
    void stop();

    // Delivers the keys and pointer movements since the last call. False once the
    // window has been closed.
    bool poll(input_sink& sink);
    // Shows the picture with the pointer (when the driver shows it), unless
    // nothing changed since the last time. True when it drew.
    bool present(const devices::video_adapter& video, const drivers::mouse_driver* mouse);
    // The display connection's descriptor, readable when events come (-1: none
    // known, poll() must be called regularly instead).
    int event_fd() const;
    // Whether poll() has something to do though the descriptor is quiet: events SDL
    // holds already, or the display's own upkeep (SDL keeps the screen saver off
    // from its event pump), due a few seconds after the last poll.
    bool poll_due() const;
    // The speaker: a square wave of hz, 0 for silence. The bell: a short tone.
    void tone(uint32_t hz);
    void bell();

    // What the window shows now, scaled as on the display, as a picture.
    bool screenshot(rgb_image& out, std::string& error);
    // The last picture presented (pointer included) and how many there were.
    const rgb_image& last_picture() const { return frame_; }
    uint64_t pictures() const { return pictures_; }
    bool sound() const { return audio_ != 0; }

private:
    struct fingerprint {
        picture_stamp picture;
        bool pointer = false;
        int pointer_x = 0, pointer_y = 0;
        friend bool operator==(const fingerprint&, const fingerprint&) = default;
    };
    // The picture into the window's framebuffer: what changed since the last time,
    // or all of it (the window new, resized, exposed). False when nothing changed.
    bool draw(SDL_Rect& changed);
    void render();  // and what changed onto the display
    void scale(SDL_Surface* s, const picture_rect& r);  // the framebuffer's r, from the picture
    void open_audio();
    static void audio_callback(void* self, uint8_t* stream, int len);

    SDL_Window* window_ = nullptr;
    int surface_w_ = 0, surface_h_ = 0;  // the framebuffer laid out for
    picture_scaler scaler_;
    rgb_image shown_;  // the picture as it is in the framebuffer
    uint32_t audio_ = 0;
    int audio_rate_ = 0;
    double phase_ = 0;  // audio thread only
    bool started_ = false;
    bool closed_ = false;
    bool stale_ = true;  // the window needs drawing whether or not the picture changed
    int buttons_ = 0;
    uint64_t polled_ms_ = 0;  // SDL_GetTicks64 at the last poll
    int host_pointer_ = -1;  // SDL_ShowCursor's state, once set
    fingerprint last_;
    rgb_image frame_;
    uint64_t pictures_ = 0;
    // Shared with the audio thread; atomics, no locks.
    std::atomic<uint32_t> tone_hz_{0};
    std::atomic<int32_t> bell_samples_{0};
};

}  // namespace pc
