// The names the scene export gives the textures and models it declares.
#include "core/stream.h"
#include "editor/editor_tools.h"

static bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

static bool is_letter_or_digit(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string editor_pov_identifier(const char *file_name) {
    std::string name = file_name ? file_name : "";
    if (!name.empty() && name[0] == '@') name.erase(0, 1);
    size_t slash = name.rfind('/');
    if (slash != std::string::npos) name.erase(0, slash);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    std::string out;
    if (!name.empty() && is_digit(name[0])) out += '_';
    for (char c : name) out += is_letter_or_digit(c) ? c : '_';
    // An empty name would leave "#declare  = ", which the ray tracer cannot read.
    return out.empty() ? std::string(1, '_') : out;
}

bool editor_pov_safe_file_name(const char *file_name) {
    if (!file_name || !*file_name) return false;
    for (const char *c = file_name; *c; c++)
        if (!is_letter_or_digit(*c) && *c != '_' && *c != '-' && *c != '.' && *c != '/') return false;
    return true;
}

int editor_pov_name(file_stream *s, const char *file_name) {
    return stream_puts(s, editor_pov_identifier(file_name).c_str()) >= 0;
}
