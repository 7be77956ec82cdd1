// PNG files made in memory: the rows, each after the filter that leaves
// the least to compress, in one zlib stream of host/deflate.h, between the
// file's header and its end.
#include "host/png.h"

#include <cstdlib>
#include <new>

#include "host/deflate.h"
#include "pc/crc32.h"
#include "pc/image.h"

namespace host {

namespace {

std::string g_failure;

void put32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(v >> shift);
}

void put_chunk(std::string& out, const char* type, const std::string& data) {
    put32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.append(type, 4);
    out += data;
    put32(out, crc32_of(reinterpret_cast<const uint8_t*>(out.data()) + start, out.size() - start));
}

// The five filters of a PNG row, each byte as the difference from what
// the bytes before it (left, above, above left) foretell.
enum filter : uint8_t { NONE, SUB, UP, AVERAGE, PAETH };

uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

void filter_row(filter f, const uint8_t* row, const uint8_t* above, size_t n, size_t bpp, uint8_t* out) {
    for (size_t i = 0; i < n; ++i) {
        const int a = i >= bpp ? row[i - bpp] : 0, b = above[i], c = i >= bpp ? above[i - bpp] : 0;
        const int guess = f == NONE ? 0 : f == SUB ? a : f == UP ? b : f == AVERAGE ? (a + b) / 2 : paeth(a, b, c);
        out[i] = static_cast<uint8_t>(row[i] - guess);
    }
}

// How much a filtered row leaves, its bytes taken as signed: the row that
// sums least compresses best, as a rule.
uint64_t weight(const uint8_t* row, size_t n) {
    uint64_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum += row[i] < 128 ? row[i] : 256 - row[i];
    return sum;
}

// The rows with their filters, as the zlib stream takes them. Pixels of
// less than a byte are left unfiltered (filters work on whole bytes);
// others get the filter that weighs least for each row.
std::string filtered_rows(int h, size_t row_bytes, size_t bpp, bool choose,
                          const std::function<const uint8_t*(int)>& row_at) {
    std::string out;
    out.reserve(static_cast<size_t>(h) * (row_bytes + 1));
    const std::string zero_row(row_bytes, '\0');
    std::string candidate(row_bytes, '\0'), best(row_bytes, '\0');
    const uint8_t* above = reinterpret_cast<const uint8_t*>(zero_row.data());
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = row_at(y);
        filter chosen = NONE;
        best.assign(reinterpret_cast<const char*>(row), row_bytes);
        if (choose) {
            uint64_t least = weight(row, row_bytes);
            for (filter f : {SUB, UP, AVERAGE, PAETH}) {
                filter_row(f, row, above, row_bytes, bpp, reinterpret_cast<uint8_t*>(candidate.data()));
                const uint64_t w = weight(reinterpret_cast<const uint8_t*>(candidate.data()), row_bytes);
                if (w < least) {
                    least = w;
                    chosen = f;
                    best.swap(candidate);
                }
            }
        }
        out += static_cast<char>(chosen);
        out += best;
        above = row;
    }
    return out;
}

}  // namespace

std::string png_of_rows(int w, int h, int depth, png_colour colour, const std::function<const uint8_t*(int)>& row_at) {
    try {
        const size_t channels = colour == png_colour::rgb ? 3 : 1;
        const size_t pixel_bits = channels * static_cast<size_t>(depth);
        const size_t row_bytes = (static_cast<size_t>(w) * pixel_bits + 7) / 8;
        const size_t bpp = pixel_bits < 8 ? 1 : pixel_bits / 8;
        std::string header;
        put32(header, static_cast<uint32_t>(w));
        put32(header, static_cast<uint32_t>(h));
        header += static_cast<char>(depth);
        header += static_cast<char>(colour);
        header.append(3, '\0');  // deflate, adaptive filters, no interlace
        std::string file = "\x89PNG\r\n\x1A\n";
        put_chunk(file, "IHDR", header);
        put_chunk(file, "IDAT", zlib_compressed(filtered_rows(h, row_bytes, bpp, depth >= 8, row_at)));
        put_chunk(file, "IEND", "");
        return file;
    } catch (const std::bad_alloc&) {
        g_failure = "out of memory";
        return "";
    }
}

std::string png_of_image(const uint8_t* image) {
    // A scanline of the image is already a PNG row of one-bit pixels.
    return png_of_rows(IMAGE_WIDTH, IMAGE_HEIGHT, 1, png_colour::grey,
                       [image](int y) { return image + image_row_offset(y); });
}

std::string png_of_rgb(int w, int h, const uint8_t* rgb) {
    const size_t row = static_cast<size_t>(w) * 3;
    return png_of_rows(w, h, 8, png_colour::rgb, [rgb, row](int y) { return rgb + static_cast<size_t>(y) * row; });
}

const std::string& png_failure() { return g_failure; }

}  // namespace host
