#include "driver/options.hpp"

#include <getopt.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace plix {

namespace {

constexpr char SHORT_OPTIONS[] = ":o:f:qnhV";  // the leading colon: a missing argument gives ':'
// The options without a short form: values beyond every character.
constexpr int TIDY = 256, INVERT = 257, MIRROR = 258, MEMORY = 259;

const option LONG_OPTIONS[] = {
    {"output", required_argument, nullptr, 'o'}, {"format", required_argument, nullptr, 'f'},
    {"quiet", no_argument, nullptr, 'q'},        {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},      {"check", no_argument, nullptr, 'n'},
    {"tidy", no_argument, nullptr, TIDY},        {"invert", no_argument, nullptr, INVERT},
    {"mirror", required_argument, nullptr, MIRROR}, {"memory", required_argument, nullptr, MEMORY},
    {nullptr, 0, nullptr, 0},
};

// A size in bytes: digits, then optionally K, M or G (or k, m, g), powers
// of 1024. False for anything else, for 0, and beyond 64 bits.
bool size_in_bytes(const char* text, std::int64_t& bytes) {
    constexpr struct {
        char suffix;
        int shift;
    } UNITS[] = {{'\0', 0}, {'K', 10}, {'M', 20}, {'G', 30}, {'k', 10}, {'m', 20}, {'g', 30}};
    std::int64_t n = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (n > (INT64_MAX - (*p - '0')) / 10) return false;
        n = n * 10 + (*p - '0');
    }
    if (p == text || n == 0) return false;
    for (const auto& unit : UNITS)
        if (*p == unit.suffix && (unit.suffix == '\0' || p[1] == '\0')) {
            if (n > (INT64_MAX >> unit.shift)) return false;
            bytes = n << unit.shift;
            return true;
        }
    return false;
}

bool mirror_named(std::string_view name, Mirror& mirror) {
    constexpr struct {
        const char* name;
        Mirror mirror;
    } MIRRORS[] = {{"x", Mirror::x}, {"y", Mirror::y}, {"xy", Mirror::xy}};
    for (auto& m : MIRRORS)
        if (name == m.name) {
            mirror = m.mirror;
            return true;
        }
    return false;
}

CommandLine usage_error(std::string problem) {
    CommandLine c;
    c.asked = Asked::usage_error;
    c.problem = std::move(problem);
    return c;
}

// What is wrong with the option getopt_long stopped at. A long option is
// always a whole argument, the last one read; a short one may stand in a
// cluster (-qx), so only its letter is known.
std::string option_problem(int opt, char** argv) {
    std::string last = argv[optind - 1];
    bool long_form = last.rfind("--", 0) == 0;
    std::string name = long_form ? last.substr(0, last.find('=')) : std::string("-") + static_cast<char>(optopt);
    if (opt == ':') return "option '" + name + "' needs an argument";
    bool letter = optopt > 0 && optopt < TIDY;
    bool ours = optopt >= TIDY ||
                (letter && std::string(SHORT_OPTIONS).find(static_cast<char>(optopt)) != std::string::npos);
    if (ours && long_form) return "option '" + name + "' takes no argument";
    return "unknown option '" + (letter ? std::string("-") + static_cast<char>(optopt) : name) + "'";
}

const char* mode_name(Mode mode) { return mode == Mode::check ? "--check" : "--tidy"; }

// --check and --tidy write no image, and read standard input without a
// FILE; --tidy prints one drawing.
CommandLine checked_mode(CommandLine c, bool has_output, bool has_format) {
    if (has_output || has_format)
        return usage_error(std::string(mode_name(c.mode)) + " writes no image: -o and -f have no place with it");
    if (c.mode == Mode::tidy && c.files.size() > 1)
        return usage_error("--tidy prints one drawing, but " + std::to_string(c.files.size()) + " are given");
    if (c.files.empty()) c.files.push_back("-");
    return c;
}

// After the options: one FILE at most with -o, standard input only with
// -o, and a format for -o's name.
CommandLine checked(CommandLine c, bool has_output, bool has_format) {
    if (c.mode != Mode::draw) return checked_mode(std::move(c), has_output, has_format);
    if (has_output && c.output.empty()) return usage_error("-o needs a path");
    if (has_output && c.files.size() > 1)
        return usage_error("-o names one image, but " + std::to_string(c.files.size()) + " drawings are given");
    if (!has_output && std::find(c.files.begin(), c.files.end(), "-") != c.files.end())
        return usage_error("a drawing read from standard input (-) needs -o");
    if (has_output && !has_format && c.output != "-" && !format_of_file(c.output, c.format))
        return usage_error("the format of '" + c.output +
                           "' is not known from its extension: give -f, or end it in .bmp, .png, .tif, "
                           ".tiff or .pbm");
    return c;
}

}  // namespace

CommandLine parse_command_line(int argc, char** argv) {
    CommandLine c;
    bool has_output = false, has_format = false;
    optind = 0;  // a fresh scan, also when called again (tests)
    opterr = 0;  // the messages are plix's own
    for (int opt; (opt = getopt_long(argc, argv, SHORT_OPTIONS, LONG_OPTIONS, nullptr)) != -1;) {
        switch (opt) {
        case 'o':
            c.output = optarg;
            has_output = true;
            break;
        case 'f':
            if (!format_named(optarg, c.format))
                return usage_error(std::string("unknown format '") + optarg + "': bmp, png, tiff or pbm");
            has_format = true;
            break;
        case 'q':
            c.quiet = true;
            break;
        case 'n':
        case TIDY: {
            Mode mode = opt == 'n' ? Mode::check : Mode::tidy;
            if (c.mode != Mode::draw && c.mode != mode) return usage_error("--check and --tidy exclude each other");
            c.mode = mode;
            break;
        }
        case INVERT:
            c.invert = true;
            break;
        case MIRROR:
            if (!mirror_named(optarg, c.mirror))
                return usage_error(std::string("unknown mirror '") + optarg + "': x, y or xy");
            break;
        case MEMORY:
            if (!size_in_bytes(optarg, c.memory))
                return usage_error(std::string("invalid size '") + optarg +
                                   "' for --memory: bytes, or a number with K, M or G");
            break;
        case 'h':
            c.asked = Asked::help;
            return c;
        case 'V':
            c.asked = Asked::version;
            return c;
        default:  // ':' for a missing argument, '?' for the rest
            return usage_error(option_problem(opt, argv));
        }
    }
    c.files.assign(argv + optind, argv + argc);
    return checked(std::move(c), has_output, has_format);
}

}  // namespace plix
