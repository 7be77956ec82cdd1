// The game's PNGs read back in libpng as the pictures they were made of,
// and its deflate inflated by zlib as the bytes it was given, compressing
// the game's screens as well as zlib does.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "host/deflate.h"
#include "host/png.h"
#include "pc/image.h"
#include "support/game_run.h"

namespace {

namespace fs = std::filesystem;

// zlib's inflate of a whole stream; "<broken>" when it refuses it.
std::string inflated(const std::string& stream, size_t size) {
    std::string out(size + 1, '\0');
    uLongf got = static_cast<uLongf>(out.size());
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &got, reinterpret_cast<const Bytef*>(stream.data()),
                   static_cast<uLong>(stream.size())) != Z_OK)
        return "<broken>";
    out.resize(got);
    return out;
}

// A PNG in memory as decoded by libpng, in the format asked; its size,
// bit depth and colour type as its header says.
struct decoded {
    int width = 0, height = 0, depth = -1, colour = -1;
    std::vector<uint8_t> pixels;
};

decoded decode(const std::string& file, uint32_t format) {
    decoded d;
    if (file.size() > 25) {
        d.depth = static_cast<uint8_t>(file[24]);
        d.colour = static_cast<uint8_t>(file[25]);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return d;
    image.format = format;
    std::vector<uint8_t> out(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) return d;
    d.width = static_cast<int>(image.width);
    d.height = static_cast<int>(image.height);
    d.pixels = std::move(out);
    return d;
}

std::string random_bytes(size_t n, unsigned seed, int range = 256) {
    std::mt19937 bits(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(bits() % range);
    return s;
}

TEST(Deflate, ZlibInflatesWhatItCompressed) {
    struct deflate_case {
        const char* name;
        std::string bytes;
    };
    std::string pieces = random_bytes(30000, 1);
    pieces += pieces.substr(0, 20000);  // matches 30 000 bytes back, near the window's end
    std::string window_edge = random_bytes(32768, 2);
    window_edge += window_edge.substr(0, 300);  // a match exactly 32 768 back
    // Bytes as often as the Fibonacci numbers.
    std::string skewed;
    for (int symbol = 0, a = 1, b = 1; symbol < 24; ++symbol, b = a + b, a = b - a) skewed.append(a, char(symbol));
    std::shuffle(skewed.begin(), skewed.end(), std::mt19937(3));
    std::string every_length;
    for (int n = 3; n <= 300; ++n) every_length += std::string(n, char('a' + n % 26)) + random_bytes(5, n);
    const std::vector<deflate_case> cases = {
        {"nothing", ""},
        {"one byte", "x"},
        {"three bytes", "abc"},
        {"a long run", std::string(200000, '\xFF')},
        {"noise (stored blocks)", random_bytes(200000, 4)},
        {"noise of four letters", random_bytes(100000, 5, 4)},
        {"matches far back", pieces},
        {"a match at the window's edge", window_edge},
        {"skewed frequencies", skewed},
        {"every match length", every_length},
        {"text repeated",
         [] {
             std::string s;
             for (int i = 0; i < 3000; ++i) s += "Day " + std::to_string(i % 60) + ": the candidate rests.\n";
             return s;
         }()},
    };
    for (const deflate_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string stream = host::zlib_compressed(c.bytes);
        EXPECT_EQ(inflated(stream, c.bytes.size()), c.bytes);
        EXPECT_EQ(host::adler32_of(c.bytes),
                  adler32(1, reinterpret_cast<const Bytef*>(c.bytes.data()), static_cast<uInt>(c.bytes.size())));
    }
}

TEST(Deflate, HuffmanCodesAreCompleteAndNeverTooLong) {
    // Frequencies as the Fibonacci numbers make a Huffman tree one level
    // deeper for each symbol: past 16 symbols, deeper than a code may be
    // (15 bits; 7 for the code lengths' own code), and it must be cut down.
    struct huffman_case {
        int symbols, max_bits;
        bool fibonacci;
    };
    for (const huffman_case& c :
         {huffman_case{2, 15, true}, huffman_case{16, 15, true}, huffman_case{30, 15, true}, huffman_case{19, 7, true},
          huffman_case{286, 15, false}, huffman_case{1, 15, false}, huffman_case{0, 7, false}}) {
        SCOPED_TRACE(std::to_string(c.symbols) + " symbols" + (c.fibonacci ? " of Fibonacci frequencies" : ""));
        std::vector<uint32_t> freq(std::max(c.symbols, 19), 0);
        uint32_t a = 1, b = 1;
        for (int s = 0; s < c.symbols; ++s) {
            freq[s] = c.fibonacci ? a : static_cast<uint32_t>(s + 1);
            b = a + b;
            a = b - a;
        }
        const std::vector<uint8_t> lengths = host::huffman_lengths(freq, c.max_bits);
        // Complete: the codes' shares of the code space sum to one whole.
        uint64_t space = 0;
        int coded = 0;
        for (size_t s = 0; s < lengths.size(); ++s) {
            EXPECT_LE(lengths[s], c.max_bits) << s;
            if (freq[s] != 0) {
                EXPECT_GT(lengths[s], 0) << s;
            }
            if (lengths[s] != 0) {
                space += uint64_t{1} << (c.max_bits - lengths[s]);
                ++coded;
            }
        }
        EXPECT_EQ(space, uint64_t{1} << c.max_bits);
        EXPECT_GE(coded, 2);
        // A more frequent symbol never has the longer code.
        for (size_t a = 0; a < lengths.size(); ++a)
            for (size_t b = 0; b < lengths.size(); ++b)
                if (freq[a] != 0 && freq[b] != 0 && freq[a] > freq[b]) {
                    EXPECT_LE(lengths[a], lengths[b]) << a << " " << b;
                }
    }
}

TEST(Deflate, CompressesAboutAsWellAsZlib) {
    // Noise grows by no more than stored blocks do; the rest within a few
    // per cent of zlib's level 6.
    const std::string noise = random_bytes(100000, 7);
    EXPECT_LE(host::zlib_compressed(noise).size(), noise.size() + noise.size() / 1000 + 16);
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "Candidate " + std::to_string(i * 7919 % 1000) + " employs campaigners.\n";
    uLongf zlib_size = compressBound(static_cast<uLong>(text.size()));
    std::string zlib_out(zlib_size, '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(zlib_out.data()), &zlib_size,
                        reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()), 6),
              Z_OK);
    EXPECT_LE(host::zlib_compressed(text).size(), zlib_size * 105 / 100 + 8) << "zlib: " << zlib_size;
}

// The game's screens, as libpng made them for the golden runs: made again
// here, the same pixels in files no larger.
TEST(Png, TheGoldenScreenshotsComeOutTheSameAndNoLarger) {
    int seen = 0;
    size_t libpng_total = 0, ours_total = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(FIXTURE_DIR) / "golden")) {
        if (entry.path().extension() != ".png") continue;
        const std::string kept = read_file(entry.path().string());
        const decoded want = decode(kept, PNG_FORMAT_GRAY);
        ASSERT_EQ(want.width, IMAGE_WIDTH) << entry.path();
        ASSERT_EQ(want.height, IMAGE_HEIGHT) << entry.path();
        uint8_t image[IMAGE_BYTES] = {};
        for (int y = 0; y < IMAGE_HEIGHT; ++y)
            for (int x = 0; x < IMAGE_WIDTH; ++x)
                if (want.pixels[static_cast<size_t>(y) * IMAGE_WIDTH + x] >= 128)
                    image[image_row_offset(y) + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        const std::string ours = host::png_of_image(image);
        const decoded got = decode(ours, PNG_FORMAT_GRAY);
        EXPECT_EQ(got.depth, want.depth) << entry.path();
        EXPECT_EQ(got.colour, want.colour) << entry.path();
        EXPECT_TRUE(got.pixels == want.pixels) << entry.path();
        EXPECT_LE(ours.size(), kept.size() * 105 / 100 + 8) << entry.path();
        libpng_total += kept.size();
        ours_total += ours.size();
        ++seen;
    }
    EXPECT_GT(seen, 10);
    EXPECT_LE(ours_total, libpng_total);
}

TEST(Png, TheImageReadsBackAsItsPixels) {
    struct image_case {
        const char* name;
        uint8_t fill;  // every byte, or random when 0x5A
    };
    for (const image_case& c : {image_case{"all dark", 0x00}, image_case{"all lit", 0xFF}, image_case{"noise", 0x5A},
                                image_case{"stripes", 0xAA}}) {
        SCOPED_TRACE(c.name);
        uint8_t image[IMAGE_BYTES];
        std::mt19937 bits(5);
        // Both banks of the layout.
        for (uint8_t& b : image) b = c.fill == 0x5A ? static_cast<uint8_t>(bits()) : c.fill;
        const std::string png = host::png_of_image(image);
        const decoded d = decode(png, PNG_FORMAT_GRAY);
        ASSERT_EQ(d.width, IMAGE_WIDTH);
        ASSERT_EQ(d.height, IMAGE_HEIGHT);
        EXPECT_EQ(d.depth, 1);
        EXPECT_EQ(d.colour, 0);
        int wrong = 0;
        for (int y = 0; y < IMAGE_HEIGHT; ++y) {
            const uint8_t* line = image + image_row_offset(y);
            for (int x = 0; x < IMAGE_WIDTH; ++x)
                wrong += (d.pixels[static_cast<size_t>(y) * IMAGE_WIDTH + x] == 255) !=
                         (((line[x >> 3] >> (7 - (x & 7))) & 1) != 0);
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(Png, PicturesOfEverySizeAndKindReadBack) {
    struct picture_case {
        const char* name;
        int w, h, depth;
        host::png_colour colour;
        unsigned seed;  // random pixels; 0 for a smooth ramp
    };
    const std::vector<picture_case> cases = {
        {"one pixel, colour", 1, 1, 8, host::png_colour::rgb, 1},
        {"one pixel, one bit", 1, 1, 1, host::png_colour::grey, 2},
        {"one-bit rows that end inside a byte", 13, 3, 1, host::png_colour::grey, 3},
        {"one-bit picture as wide as the screen", 640, 7, 1, host::png_colour::grey, 4},
        {"grey levels", 33, 17, 8, host::png_colour::grey, 5},
        {"colour noise of many blocks", 300, 250, 8, host::png_colour::rgb, 6},
        {"a colour ramp (every filter)", 320, 240, 8, host::png_colour::rgb, 0},
    };
    for (const picture_case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t channels = c.colour == host::png_colour::rgb ? 3 : 1;
        const size_t row_bytes = (static_cast<size_t>(c.w) * channels * c.depth + 7) / 8;
        std::vector<std::vector<uint8_t>> rows(c.h, std::vector<uint8_t>(row_bytes));
        std::mt19937 bits(c.seed);
        for (int y = 0; y < c.h; ++y)
            for (size_t i = 0; i < row_bytes; ++i)
                rows[y][i] =
                    static_cast<uint8_t>(c.seed != 0 ? bits() : (y * 3 + static_cast<int>(i) * (i % 3 + 1)) / 2);
        // A one-bit row's pixels past its width are no picture's.
        if (c.depth == 1 && c.w % 8 != 0)
            for (auto& row : rows) row.back() &= static_cast<uint8_t>(0xFF << (8 - c.w % 8));
        const std::string png =
            host::png_of_rows(c.w, c.h, c.depth, c.colour, [&rows](int y) { return rows[y].data(); });
        const decoded d = decode(png, c.colour == host::png_colour::rgb ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY);
        ASSERT_EQ(d.width, c.w);
        ASSERT_EQ(d.height, c.h);
        EXPECT_EQ(d.depth, c.depth);
        EXPECT_EQ(d.colour, static_cast<int>(c.colour));
        std::vector<uint8_t> want;
        for (const auto& row : rows)
            if (c.depth == 8) {
                want.insert(want.end(), row.begin(), row.end());
            } else {
                for (int x = 0; x < c.w; ++x) want.push_back((row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0);
            }
        EXPECT_TRUE(d.pixels == want);
    }
}

}  // namespace
