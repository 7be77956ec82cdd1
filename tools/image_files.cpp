// Files the picture tools read and write.
#include "tools/image_files.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "app/outputs.h"
#include "pc/whole_file.h"

namespace images {

namespace {

// Turns PBM bytes into a bitmap and moves whole files between disk and memory for the picture
// tools. read_pbm loads the file and hands it to a pbm_reader, whose single position moves through
// the header numbers and then the pixels, so the steps of read() must keep their order. The
// writers build their complete output in memory before write_file gets it. Failures along the way
// are thrown through fail(), so callers get either a finished result or an exception.
class pbm_reader {
public:
    pbm_reader(const std::string& path, const std::vector<uint8_t>& data) : path_(path), data_(data) {}

    bitmap read() {
        if (data_.size() < 2 || data_[0] != 'P' || (data_[1] != '1' && data_[1] != '4'))
            fail(path_ + ": not a PBM image (P1 or P4)");
        bool plain = data_[1] == '1';
        pos_ = 2;
        long width = header_number("width");
        long height = header_number("height");
        // Checked before the pixels are allocated, since header_number lets values up to 1000000
        // through; past these checks an image takes at most 640 * 200 bytes.
        if (width < 1 || width > MAX_WIDTH)
            fail(path_ + ": width " + std::to_string(width) + " is not 1 to " + std::to_string(MAX_WIDTH));
        if (height < 1 || height > MAX_HEIGHT)
            fail(path_ + ": height " + std::to_string(height) + " is not 1 to " + std::to_string(MAX_HEIGHT));
        bitmap image{static_cast<int>(width), static_cast<int>(height), {}};
        image.pixels.resize(static_cast<size_t>(width) * height);
        if (plain) {
            for (int y = 0; y < image.height; ++y)
                for (int x = 0; x < image.width; ++x) image.at(x, y) = plain_bit();
        } else {
            // One whitespace character ends the header; then whole bytes per row.
            if (pos_ >= data_.size() || !is_space(data_[pos_])) fail(path_ + ": malformed PBM header");
            // Skips exactly one byte: the next may be pixel data that happens to equal a space or
            // '#', so skip_space_and_comments would eat into the image.
            ++pos_;
            // Rows start on a byte boundary: a width of 10 takes 2 bytes, and the low 6 bits of
            // the second are ignored.
            size_t row_bytes = (static_cast<size_t>(width) + 7) / 8;
            // pos_ is at most the size here, so the unsigned subtraction cannot wrap. Bytes after
            // the last row are ignored.
            if (data_.size() - pos_ < row_bytes * height) fail(path_ + ": the pixels end early");
            for (int y = 0; y < image.height; ++y)
                for (int x = 0; x < image.width; ++x)
                    image.at(x, y) = (data_[pos_ + y * row_bytes + x / 8] >> (7 - x % 8)) & 1;
        }
        return image;
    }

private:
    static bool is_space(uint8_t c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }

    // A comment is skipped up to its line end, which the next turn of the loop takes as white
    // space.
    void skip_space_and_comments() {
        while (pos_ < data_.size()) {
            if (is_space(data_[pos_])) {
                ++pos_;
            } else if (data_[pos_] == '#') {
                while (pos_ < data_.size() && data_[pos_] != '\n' && data_[pos_] != '\r') ++pos_;
            } else {
                break;
            }
        }
    }

    long header_number(const char* what) {
        skip_space_and_comments();
        if (pos_ >= data_.size() || data_[pos_] < '0' || data_[pos_] > '9')
            fail(path_ + ": malformed PBM header (no " + what + ")");
        long value = 0;
        while (pos_ < data_.size() && data_[pos_] >= '0' && data_[pos_] <= '9') {
            value = value * 10 + (data_[pos_] - '0');
            // Tested after each digit, so value stays below about ten million and cannot overflow
            // however long the digit run is.
            if (value > 1000000) fail(path_ + ": " + what + " too large");
            ++pos_;
        }
        return value;
    }

    uint8_t plain_bit() {
        // Plain pixels may touch or be spread over lines: "10 1" gives 1, 0, 1, and line breaks do
        // not mark rows.
        skip_space_and_comments();
        if (pos_ >= data_.size()) fail(path_ + ": the pixels end early");
        uint8_t c = data_[pos_++];
        if (c != '0' && c != '1') fail(path_ + ": a plain PBM pixel must be 0 or 1");
        return c == '1';
    }

    // Both are references, so the path and the data must outlive the reader.
    const std::string& path_;
    const std::vector<uint8_t>& data_;
    size_t pos_ = 0;
};

}  // namespace

[[noreturn]] void fail(const std::string& message) { throw failure{message}; }

std::string errno_text() { return std::strerror(errno); }

std::vector<uint8_t> read_file(const std::string& path) {
    std::string bytes;
    if (::read_whole_file(path, SIZE_MAX, bytes, false) != whole_file_read::ok) fail(path + ": " + errno_text());
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void write_file(const std::string& path, std::string_view data) {
    std::string error;
    if (!app::write_file_whole(path, data, error)) fail(path + ": " + error);
}

bitmap read_pbm(const std::string& path) {
    std::vector<uint8_t> data = read_file(path);
    return pbm_reader(path, data).read();
}

void write_pbm(const std::string& path, const bitmap& image) {
    std::string header = "P4\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n";
    std::vector<uint8_t> data(header.begin(), header.end());
    size_t row_bytes = (static_cast<size_t>(image.width) + 7) / 8;
    for (int y = 0; y < image.height; ++y) {
        size_t start = data.size();
        // The new row starts as zeros, so only lit pixels need setting and the padding bits stay
        // 0; pixel 10 sets 0x20 in the row's second byte.
        data.resize(start + row_bytes, 0);
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y)) data[start + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    write_file(path, {reinterpret_cast<const char*>(data.data()), data.size()});
}

void write_png(const std::string& path, int width, int height, int bit_depth, host::png_colour colour,
               const std::vector<std::vector<uint8_t>>& rows) {
    // The encoder fetches rows by index, so rows needs an entry for each y it asks for. An empty
    // result means encoding failed, and path is then left untouched.
    const std::string png =
        host::png_of_rows(width, height, bit_depth, colour, [&rows](int y) { return rows[y].data(); });
    if (png.empty()) fail(path + ": " + host::png_failure());
    write_file(path, png);
}

}  // namespace images
