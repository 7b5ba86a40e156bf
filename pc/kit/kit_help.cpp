// Help chapters: the file indexed once at the start, a chapter read and laid out
// in the help window when it is shown, and the keys that scroll and leave it.
#include "pc/kit/kit_help.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pc/bios/key_codes.h"
#include "pc/kit/kit_state.h"

using namespace kit_internal;

namespace {

constexpr const char* version_line = "GWHELP 1";
constexpr const char* chapter_word = "@chapter";
constexpr int line_max = 256;

void strip(char* line) { line[std::strcspn(line, "\r\n")] = 0; }

bool comment(const char* line) { return line[0] == '#'; }

// "@chapter <number> <title>": the number and title, false for any other line.
bool chapter_line(const char* line, int& number, std::string& title) {
    size_t n = std::strlen(chapter_word);
    if (std::strncmp(line, chapter_word, n) != 0 || line[n] != ' ') return false;
    char* end = nullptr;
    long v = std::strtol(line + n, &end, 10);
    if (end == line + n || v < 0 || v > 0x7FFF) return false;  // a chapter number is a word
    while (*end == ' ') ++end;
    number = int(v);
    title = end;
    return true;
}

// One display line and the paragraph it belongs to.
struct shown_line {
    std::string text;
    int paragraph;
};

// Fills the words of one block to `width`; its later lines indent by `indent`.
void fill(const std::vector<std::string>& words, int indent, int width, int paragraph, std::vector<shown_line>& out) {
    indent = std::min(indent, width - 1);  // so that cutting a long word ends
    std::string line;
    bool first = true;
    for (const std::string& word : words) {
        if (!line.empty() && int(line.size() + 1 + word.size()) > width) {
            out.push_back({line, paragraph});
            line.clear();
        }
        if (line.empty()) line = (first ? "" : std::string(size_t(indent), ' ')) + word;
        else line += " " + word;
        first = false;
        // A word longer than the line is cut into pieces.
        while (int(line.size()) > width) {
            out.push_back({line.substr(0, size_t(width)), paragraph});
            line = std::string(size_t(indent), ' ') + line.substr(size_t(width));
        }
    }
    if (!line.empty()) out.push_back({line, paragraph});
}

// Paragraphs are runs of lines, separated by blank lines, filled to `width`; a
// line starting "- " begins a list item, whose further lines indent by two.
std::vector<shown_line> lay_out(const std::vector<std::string>& raw, int width) {
    std::vector<shown_line> out;
    int paragraph = -1, indent = 0;
    bool in_paragraph = false, in_block = false;
    std::vector<std::string> words;
    auto end_block = [&] {
        if (in_block) fill(words, indent, width, paragraph, out);
        words.clear();
        in_block = false;
    };
    for (const std::string& line : raw) {
        if (line.find_first_not_of(' ') == std::string::npos) {
            end_block();
            if (in_paragraph) out.push_back({"", paragraph});
            in_paragraph = false;
            continue;
        }
        if (!in_paragraph) ++paragraph;
        in_paragraph = true;
        bool item = line.compare(0, 2, "- ") == 0;
        if (item) end_block();
        if (!in_block) indent = item ? 2 : 0;
        in_block = true;
        for (size_t at = 0; (at = line.find_first_not_of(' ', at)) != std::string::npos;) {
            size_t stop = std::min(line.find(' ', at), line.size());
            words.push_back(line.substr(at, stop - at));
            at = stop;
        }
    }
    end_block();
    while (!out.empty() && out.back().text.empty()) out.pop_back();
    return out;
}

// The chapter's lines as the file holds them, at most `budget` bytes of text.
bool read_chapter(const help_state& h, const help_chapter& c, std::vector<std::string>& raw) {
    if (crt::fseek(h.file, c.offset, crt::SEEK_SET_) != 0) return false;
    char line[line_max];
    long budget = h.buffer_size;
    int number = 0;
    std::string title;
    while (budget > 0 && crt::fgets(line, sizeof line, h.file)) {
        strip(line);
        if (chapter_line(line, number, title)) break;
        if (comment(line)) continue;
        std::string s(line, std::min(std::strlen(line), size_t(budget)));
        budget -= long(s.size()) + 1;
        raw.push_back(s);
    }
    return !crt::ferror(h.file);
}

void ring_bell() { crt::printf("\a"); }

void draw_page(kit_window* w, const std::string& title, const std::vector<shown_line>& lines, int top) {
    int e = w->edge();
    uint8_t normal = w->colors[KIT_COLOR_NORMAL], border = w->colors[KIT_COLOR_BORDER];
    for (int r = 0; r < w->rows; ++r) {
        int i = top + r;
        const char* text = i < int(lines.size()) ? lines[size_t(i)].text.c_str() : "";
        kit_put_cell(w->row + e + r, w->col + e, ' ', normal);
        kit_put_text(w->row + e + r, w->col + e + 1, text, w->cols - 1, normal);
    }
    if (!e) return;
    // The title in the top border, the way out in the bottom one, and marks
    // on the right border where more text lies above or below.
    std::string head = " " + title.substr(0, size_t(std::max(w->cols - 4, 0))) + " ";
    kit_put_text(w->row, w->col + 1 + (w->cols - int(head.size())) / 2, head.c_str(), -1, border);
    const char* foot = " Esc  PgUp PgDn ";
    kit_put_text(w->bottom(), w->col + 1 + (w->cols - int(std::strlen(foot))) / 2, foot, -1, border);
    int last_top = std::max(0, int(lines.size()) - w->rows);
    kit_put_cell(w->row + 1, w->right(), top > 0 ? 0x18 : w->border->chars[5], border);
    kit_put_cell(w->bottom() - 1, w->right(), top < last_top ? 0x19 : w->border->chars[5], border);
}

}  // namespace

kit_window* kit_help_window(void) {
    help_state& h = current().help;
    if (!h.own_window) {
        kit_window* w = kit_window_create(&sedwin_Class);
        kit_window_set_colors(w, 0x70, 0x71, 0x70, 0, 0);
        kit_window_set_border(w, &bd_box);
        kit_window_set_position(w, 6, 24);
        kit_window_set_size(w, 10, 30);
        h.own_window = w;
    }
    return h.own_window;
}

int kit_help_start(crt::FILE* file, int buffer_size, kit_window* window) {
    help_state& h = current().help;
    h = help_state{nullptr, 0, {}, nullptr, h.own_window};
    if (!file || buffer_size <= 0) return KIT_HELP_NO_FILE;
    char line[line_max];
    crt::rewind(file);
    if (!crt::fgets(line, sizeof line, file)) return KIT_HELP_NOT_HELP;
    strip(line);
    if (std::strcmp(line, version_line) != 0) return KIT_HELP_NOT_HELP;
    std::vector<help_chapter> chapters;
    int number = 0;
    std::string title;
    while (crt::fgets(line, sizeof line, file)) {
        strip(line);
        if (chapter_line(line, number, title)) chapters.push_back({number, title, crt::ftell(file)});
    }
    if (crt::ferror(file)) return KIT_HELP_NOT_HELP;
    if (chapters.empty()) return KIT_HELP_NO_CHAPTER;
    h.file = file;
    h.buffer_size = buffer_size;
    h.chapters = std::move(chapters);
    h.window = window ? window : kit_help_window();
    return KIT_HELP_OK;
}

int kit_help_show(int chapter, int paragraph) {
    state& s = current();
    help_state& h = s.help;
    const help_chapter* c = nullptr;
    for (const help_chapter& each : h.chapters)
        if (each.number == chapter) {
            c = &each;  // the first of that number
            break;
        }
    std::vector<std::string> raw;
    if (!h.file || !c || !read_chapter(h, *c, raw) || !kit_display_driver()) {
        ring_bell();
        return 0;
    }
    kit_window* w = h.window;
    std::vector<shown_line> lines = lay_out(raw, std::max(w->cols - 2, 1));
    int last_top = std::max(0, int(lines.size()) - w->rows);
    int top = 0;
    while (top < int(lines.size()) && lines[size_t(top)].paragraph < paragraph) ++top;
    top = std::min(top, last_top);

    kit_window_paint(w, KIT_PAINT_BORDER | KIT_PAINT_BACKGROUND);
    draw_page(w, c->title, lines, top);
    // Help is modal: the program's key-wait hook would draw beneath the window.
    kit_key_wait_hook hook = std::move(s.hook);
    s.hook = nullptr;
    forget_clicks();
    for (;;) {
        uint16_t key = read_window_key(w);
        if (key == key_codes::esc || key == KIT_MOUSE_RIGHT_DOWN || key == KIT_MOUSE_MIDDLE_DOWN) break;
        int was = top;
        if (key == key_codes::up) --top;
        else if (key == key_codes::down) ++top;
        else if (key == key_codes::page_up) top -= w->rows;
        else if (key == key_codes::page_down) top += w->rows;
        else if (key == key_codes::ctrl_page_up) top = 0;
        else if (key == key_codes::ctrl_page_down) top = last_top;
        top = std::clamp(top, 0, last_top);
        if (top != was) draw_page(w, c->title, lines, top);
    }
    s.hook = std::move(hook);
    kit_window_remove(w);
    return 1;
}

void kit_window_set_help(kit_window* w, int chapter) {
    if (w) w->help_chapter = std::max(chapter, 0);
}
