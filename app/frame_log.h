// The frame log (--frame-log): a line for every frame the game shows the
// host where it waits, paces, reads a key, rings the bell, and where the
// run ends, with the host's tick, the picture's CRC-32 and the cursor; and
// the picture of each of those frames as a PNG (--frame-images).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "pc/image.h"
#include "pc/text_grid.h"

namespace app {

// The first line of every frame log.
constexpr std::string_view FRAME_LOG_HEADING = "kavotia frame log 1\n";

// The CRC-32 (zlib's) of the picture as it is shown: the 200 scanlines from
// the top, 80 bytes each, the leftmost pixel in the top bit, 1 lit; not the
// image's interleaved banks, nor the bytes of a bank no scanline shows.
uint32_t shown_picture_crc(const uint8_t* image);

// The same CRC, of one picture after another, from the CRC of each text
// row (its 8 scanlines), the image kept beside: a row whose pixels are the
// same as in the picture before is not read again. (Taken
// from the pixels alone, not from what the toolkit says may have changed,
// so that the log shows whatever the image holds.)
class picture_crc_memo {
public:
    uint32_t crc(const uint8_t* image);

private:
    bool known_[TEXT_ROWS] = {};
    uint32_t row_crcs_[TEXT_ROWS] = {};
    std::vector<uint8_t> pixels_;  // the image as it was, once there was one
};

// One line of the log, its "\n" included: "T WHAT", then " N" when ticks
// is not negative, then " CRC CUR" when there is a picture (crc).
std::string frame_line(uint32_t tick, std::string_view what, int ticks, const uint32_t* crc,
                       const host::cursor_state& cursor);

class frame_log {
public:
    // Opens the log at log_path and the folder of pictures (either may be
    // empty: not wanted). On failure the reason is kept, and said by
    // close().
    void open(const std::string& log_path, const std::string& images_folder);
    bool is_open() const { return open_; }

    // A frame: its line (see frame_line), and with a folder of pictures its
    // picture as NNNNNN.png, the line's number in the log (the first line
    // is 1), written beside its name and renamed over whatever bears it
    // (a link, a pipe or a device there is replaced, not written
    // through). A frame without a picture (image nullptr: the bell) has
    // no PNG.
    void add(uint32_t tick, std::string_view what, int ticks, const uint8_t* image, const host::cursor_state& cursor);

    // The lines gathered so far written out to the file, as before the run
    // waits long (for a key), where it may be killed.
    void write_out();

    // What an output lost: the option, the file, and why.
    struct failure {
        std::string option, path, error;
    };
    // Flushes and closes both; returns the first loss of each, if any.
    std::vector<failure> close();

private:
    bool open_ = false;
    std::string log_path_, images_;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_{nullptr, &std::fclose};
    std::string pending_;  // lines not yet written to the file
    uint32_t lines_ = 0;
    uint32_t last_crc_ = 0;
    picture_crc_memo crcs_;
    std::string last_png_;            // the PNG of the frame before, kept while the picture stays the same
    failure log_lost_, images_lost_;  // the first loss of each, once there is one
    void write_pending();
};

}  // namespace app
