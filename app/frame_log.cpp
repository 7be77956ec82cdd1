// The frame log and the pictures of its frames. The lines are gathered
// and written in large pieces, as the file system's cost a write counts a
// few times, not a thousand.
#include "app/frame_log.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "app/outputs.h"
#include "host/png.h"
#include "pc/crc32.h"
#include "pc/image.h"

namespace app {

namespace {

constexpr size_t FRAME_LOG_BUFFER = 64 * 1024;

constexpr int ROW_SCANLINES = IMAGE_HEIGHT / TEXT_ROWS;
constexpr size_t TEXT_ROW_BYTES = size_t{ROW_SCANLINES} * IMAGE_ROW_BYTES;

// The CRC of bytes A followed by a text row's B, from the CRC of each:
// A's carried over B's length as over as many zero bytes, then B's. The
// carrying is linear, so each byte of A's CRC carries over by a table made
// from the carried CRCs of its single bits.
uint32_t followed_by_row(uint32_t crc_a, uint32_t crc_b) {
    using byte_tables = std::array<std::array<uint32_t, 256>, 4>;
    static const byte_tables carried_bytes = [] {
        const std::vector<uint8_t> zeros(TEXT_ROW_BYTES, 0);
        const uint32_t of_zeros = crc32_of(zeros.data(), zeros.size());
        byte_tables t{};
        for (int k = 0; k < 4; ++k)
            for (int bit = 0; bit < 8; ++bit) {
                const uint32_t carried = crc32_of(zeros.data(), zeros.size(), 1u << (8 * k + bit)) ^ of_zeros;
                for (int byte = 0; byte < 256; ++byte)
                    if (byte >> bit & 1) t[k][byte] ^= carried;
            }
        return t;
    }();
    return carried_bytes[0][crc_a & 0xFF] ^ carried_bytes[1][crc_a >> 8 & 0xFF] ^ carried_bytes[2][crc_a >> 16 & 0xFF] ^
           carried_bytes[3][crc_a >> 24] ^ crc_b;
}

}  // namespace

uint32_t shown_picture_crc(const uint8_t* image) {
    uint32_t crc = 0;
    for (int y = 0; y < IMAGE_HEIGHT; ++y) crc = crc32_of(image + image_row_offset(y), IMAGE_ROW_BYTES, crc);
    return crc;
}

uint32_t picture_crc_memo::crc(const uint8_t* image) {
    // A text row's even scanlines lie one after another in the first bank,
    // its odd ones in the second: each half is compared with the one kept
    // at once.
    constexpr size_t HALF = TEXT_ROW_BYTES / 2;
    if (pixels_.empty()) pixels_.resize(IMAGE_BYTES);
    uint32_t crc = 0;
    for (int row = 0; row < TEXT_ROWS; ++row) {
        bool same = known_[row];
        for (int bank = 0; bank < 2; ++bank) {
            const size_t at = static_cast<size_t>(image_row_offset(row * ROW_SCANLINES + bank));
            if (same && std::memcmp(&pixels_[at], image + at, HALF) == 0) continue;
            same = false;
            std::memcpy(&pixels_[at], image + at, HALF);
        }
        if (!same) {
            uint32_t row_crc = 0;
            for (int y = row * ROW_SCANLINES; y < (row + 1) * ROW_SCANLINES; ++y)
                row_crc = crc32_of(image + image_row_offset(y), IMAGE_ROW_BYTES, row_crc);
            row_crcs_[row] = row_crc;
        }
        known_[row] = true;
        crc = row == 0 ? row_crcs_[0] : followed_by_row(crc, row_crcs_[row]);
    }
    return crc;
}

std::string frame_line(uint32_t tick, std::string_view what, int ticks, const uint32_t* crc,
                       const host::cursor_state& cursor) {
    std::string line = std::to_string(tick);
    line += ' ';
    line += what;
    if (ticks >= 0) line += " " + std::to_string(ticks);
    if (crc != nullptr) {
        char hex[10];
        std::snprintf(hex, sizeof hex, " %08x", *crc);
        line += hex;
        if (cursor.visible)
            line += " " + std::to_string(cursor.col) + "," + std::to_string(cursor.row);
        else
            line += " -";
    }
    line += '\n';
    return line;
}

void frame_log::write_pending() {
    std::string error;
    if (file_ && log_lost_.option.empty() && !write_stream(file_.get(), pending_, error))
        log_lost_ = {"--frame-log", log_path_, error};
    pending_.clear();
}

void frame_log::open(const std::string& log_path, const std::string& images_folder) {
    if (log_path.empty() && images_folder.empty()) return;
    open_ = true;
    log_path_ = log_path;
    images_ = images_folder;
    lines_ = 1;
    if (log_path.empty()) return;
    file_.reset(std::fopen(log_path.c_str(), "w"));
    if (!file_) {
        log_lost_ = {"--frame-log", log_path_, std::strerror(errno)};
        return;
    }
    pending_ = FRAME_LOG_HEADING;
}

void frame_log::add(uint32_t tick, std::string_view what, int ticks, const uint8_t* image,
                    const host::cursor_state& cursor) {
    if (!open_) return;
    ++lines_;
    const uint32_t crc = image != nullptr ? crcs_.crc(image) : 0;
    if (file_ && log_lost_.option.empty()) {
        pending_ += frame_line(tick, what, ticks, image != nullptr ? &crc : nullptr, cursor);
        if (pending_.size() >= FRAME_LOG_BUFFER) write_pending();
    }
    if (images_.empty() || image == nullptr || !images_lost_.option.empty()) return;
    if (last_png_.empty() || crc != last_crc_) {
        last_png_ = host::png_of_image(image);
        last_crc_ = crc;
    }
    std::string error;
    char name[16];
    std::snprintf(name, sizeof name, "/%06u.png", lines_);
    if (last_png_.empty())
        images_lost_ = {"--frame-images", images_, host::png_failure()};
    else if (!write_file_whole(images_ + name, last_png_, error, existing_name::replace))
        images_lost_ = {"--frame-images", images_ + name, error};
}

void frame_log::write_out() {
    if (!pending_.empty()) write_pending();
}

std::vector<frame_log::failure> frame_log::close() {
    if (file_) {
        write_pending();
        if (std::fclose(file_.release()) != 0 && log_lost_.option.empty())
            log_lost_ = {"--frame-log", log_path_, std::strerror(errno)};
    }
    open_ = false;
    std::vector<failure> lost;
    for (const failure& f : {log_lost_, images_lost_})
        if (!f.option.empty()) lost.push_back(f);
    return lost;
}

}  // namespace app
