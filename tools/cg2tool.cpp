// cg2tool: packs PBM images into the game's picture file (kavotia.cg2) and
// takes pictures back out as PBM or PNG.
//
// A picture file is a run of 16-bit little-endian words with no header: the
// pictures one after another, each a sequence of rows ended by a 0 word. A
// row is its width W (1..640) and then (W - 1) / 8 + 1 words, each holding 8
// pixels in its low byte, the most significant bit leftmost, 1 lit.
//
// Colours: the screen shows lit pixels on a dark ground, so a picture drawn
// as black ink on white paper is what one wants to see lit. A PBM's 1 (black)
// becomes a lit pixel and its 0 (white) a dark one; unpacking to PBM gives
// the same PBM back. In a PNG, lit pixels are white on black, as on screen.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "tools/image_files.h"

namespace {

using namespace images;

constexpr const char* USAGE =
    "usage: cg2tool pack OUT.cg2 IN0.pbm [IN1.pbm ...]\n"
    "       cg2tool unpack IN.cg2 INDEX OUT.pbm|OUT.png\n"
    "       cg2tool list IN.cg2\n"
    "       cg2tool --help\n";

constexpr const char* HELP =
    "cg2tool: the game's picture file (kavotia.cg2) and ordinary images.\n"
    "\n"
    "  cg2tool pack OUT.cg2 IN0.pbm [IN1.pbm ...]\n"
    "      Writes the PBM images (plain P1 or raw P4) as pictures 0, 1, ... of\n"
    "      OUT.cg2. A PBM's black pixels (1) become lit pixels, its white ones\n"
    "      (0) dark: draw black ink on white paper and the ink lights up on\n"
    "      the game's dark screen. Each image is 1 to 640 pixels wide and 1\n"
    "      to 200 high; every row is packed at the image's full width.\n"
    "\n"
    "  cg2tool unpack IN.cg2 INDEX OUT.pbm|OUT.png\n"
    "      Writes picture INDEX (from 0) of IN.cg2 as an image as wide as its\n"
    "      widest row; pixels right of a shorter row's end are dark. The\n"
    "      extension chooses the format: .pbm (lit pixels black, as packed) or\n"
    "      .png (lit pixels white on black, as on the screen).\n"
    "\n"
    "  cg2tool list IN.cg2\n"
    "      One line per picture: its index, its number of rows and the width\n"
    "      of its widest row.\n"
    "\n"
    "Exit status: 0 done, 1 a file that cannot be read or written or is\n"
    "malformed, 2 a usage error.\n";

// ---- PNG --------------------------------------------------------------------

void write_png(const std::string& path, const bitmap& image) {
    // One-bit grey: 1 is white, so lit pixels come out white on black.
    size_t row_bytes = (static_cast<size_t>(image.width) + 7) / 8;
    std::vector<std::vector<uint8_t>> rows(image.height, std::vector<uint8_t>(row_bytes, 0));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y)) rows[y][x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    images::write_png(path, image.width, image.height, 1, host::png_colour::grey, rows);
}

// ---- The picture file ---------------------------------------------------------

void put_word(std::vector<uint8_t>& out, unsigned word) {
    out.push_back(static_cast<uint8_t>(word & 0xFF));
    out.push_back(static_cast<uint8_t>(word >> 8));
}

void pack_picture(std::vector<uint8_t>& out, const bitmap& image) {
    for (int y = 0; y < image.height; ++y) {
        put_word(out, static_cast<unsigned>(image.width));
        for (int k = 0; k <= (image.width - 1) / 8; ++k) {
            unsigned byte = 0;
            for (int b = 0; b < 8; ++b) {
                int x = k * 8 + b;
                if (x < image.width && image.at(x, y)) byte |= 0x80u >> b;
            }
            put_word(out, byte);
        }
    }
    put_word(out, 0);
}

// One row of a picture as the file holds it.
struct picture_row {
    int width;
    std::vector<uint8_t> bytes;  // the low bytes of its pixel words
};

struct picture {
    std::vector<picture_row> rows;
    int widest() const {
        int w = 0;
        for (const auto& row : rows) w = std::max(w, row.width);
        return w;
    }
};

// Reads the pictures of a picture file; every read is checked against the
// file's end. A malformed file yields the pictures before the fault and the
// fault's description in `error`.
class cg2_reader {
public:
    explicit cg2_reader(const std::vector<uint8_t>& data) : data_(data) {}

    bool at_end() const { return pos_ == data_.size(); }

    // Reads the next picture; false (with `error` set) when it is malformed.
    bool next(picture& pic, std::string& error) {
        pic.rows.clear();
        for (;;) {
            unsigned width;
            if (!word(width)) {
                error = "the file ends where a row's width is due (byte " + std::to_string(pos_) + ")";
                return false;
            }
            if (width == 0) return true;
            if (width > MAX_WIDTH) {
                error = "a row of width " + std::to_string(width) + " (over " + std::to_string(MAX_WIDTH) +
                        ") at byte " + std::to_string(pos_ - 2);
                return false;
            }
            picture_row row{static_cast<int>(width), {}};
            for (unsigned k = 0; k <= (width - 1) / 8; ++k) {
                unsigned pixels;
                if (!word(pixels)) {
                    error = "the file ends inside a row's pixels (byte " + std::to_string(pos_) + ")";
                    return false;
                }
                row.bytes.push_back(static_cast<uint8_t>(pixels & 0xFF));
            }
            pic.rows.push_back(std::move(row));
        }
    }

private:
    bool word(unsigned& value) {
        if (data_.size() - pos_ < 2) return false;
        value = data_[pos_] | static_cast<unsigned>(data_[pos_ + 1]) << 8;
        pos_ += 2;
        return true;
    }

    const std::vector<uint8_t>& data_;
    size_t pos_ = 0;
};

bitmap picture_bitmap(const picture& pic) {
    bitmap image{pic.widest(), static_cast<int>(pic.rows.size()), {}};
    image.pixels.resize(static_cast<size_t>(image.width) * image.height, 0);
    for (int y = 0; y < image.height; ++y) {
        const picture_row& row = pic.rows[y];
        for (int x = 0; x < row.width; ++x) image.at(x, y) = (row.bytes[x / 8] >> (7 - x % 8)) & 1;
    }
    return image;
}

// ---- Commands -------------------------------------------------------------------

struct usage_error {
    std::string message;
};

bool ends_with(const std::string& s, const std::string& tail) {
    if (s.size() < tail.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i) {
        char c = s[s.size() - tail.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != tail[i]) return false;
    }
    return true;
}

int cmd_pack(const std::vector<std::string>& args) {
    if (args.size() < 2) throw usage_error{"pack needs an output file and at least one PBM"};
    std::vector<uint8_t> out;
    for (size_t i = 1; i < args.size(); ++i) pack_picture(out, read_pbm(args[i]));
    write_file(args[0], {reinterpret_cast<const char*>(out.data()), out.size()});
    return 0;
}

int cmd_unpack(const std::vector<std::string>& args) {
    if (args.size() != 3) throw usage_error{"unpack needs a picture file, an index and an output file"};
    const std::string& index_text = args[1];
    if (index_text.empty() || index_text.size() > 9 || index_text.find_first_not_of("0123456789") != std::string::npos)
        throw usage_error{"the index must be a number from 0: " + index_text};
    long index = std::stol(index_text);
    const std::string& out = args[2];
    bool png = ends_with(out, ".png");
    if (!png && !ends_with(out, ".pbm")) throw usage_error{"the output must end in .pbm or .png: " + out};

    std::vector<uint8_t> data = read_file(args[0]);
    cg2_reader reader(data);
    picture pic;
    for (long i = 0; i <= index; ++i) {
        if (reader.at_end())
            fail(args[0] + ": there is no picture " + index_text + " (the file holds " + std::to_string(i) + ")");
        std::string error;
        if (!reader.next(pic, error)) fail(args[0] + ": picture " + std::to_string(i) + ": " + error);
    }
    if (pic.rows.empty()) fail(args[0] + ": picture " + index_text + " has no rows; no image to write");
    bitmap image = picture_bitmap(pic);
    if (png)
        write_png(out, image);
    else
        write_pbm(out, image);
    return 0;
}

int cmd_list(const std::vector<std::string>& args) {
    if (args.size() != 1) throw usage_error{"list needs one picture file"};
    std::vector<uint8_t> data = read_file(args[0]);
    cg2_reader reader(data);
    picture pic;
    for (int index = 0; !reader.at_end(); ++index) {
        std::string error;
        if (!reader.next(pic, error)) {
            std::fflush(stdout);
            fail(args[0] + ": picture " + std::to_string(index) + ": " + error);
        }
        std::printf("%d: %zu %s, widest %d\n", index, pic.rows.size(), pic.rows.size() == 1 ? "row" : "rows",
                    pic.widest());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
        std::fputs(HELP, stdout);
        return 0;
    }
    try {
        if (args.empty()) throw usage_error{"no command"};
        std::string command = args[0];
        args.erase(args.begin());
        if (command == "pack") return cmd_pack(args);
        if (command == "unpack") return cmd_unpack(args);
        if (command == "list") return cmd_list(args);
        throw usage_error{"unknown command: " + command};
    } catch (const usage_error& e) {
        std::fprintf(stderr, "cg2tool: %s\n%s", e.message.c_str(), USAGE);
        return 2;
    } catch (const failure& e) {
        std::fprintf(stderr, "cg2tool: %s\n", e.message.c_str());
        return 1;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "cg2tool: out of memory\n");
        return 1;
    }
}
