// The frame log and the pictures of its frames. The lines are gathered
// and written in large pieces, as the file system's cost a write counts a
// few times, not a thousand.
#include "app/frame_log.h"

#include <cerrno>
#include <cstring>

#include "app/outputs.h"
#include "host/png.h"
#include "pc/crc32.h"
#include "pc/image.h"

namespace app {

namespace {

constexpr size_t FRAME_LOG_BUFFER = 64 * 1024;

}  // namespace

uint32_t shown_picture_crc(const uint8_t* image) {
    uint32_t crc = 0;
    for (int y = 0; y < IMAGE_HEIGHT; ++y) crc = crc32_of(image + image_row_offset(y), IMAGE_ROW_BYTES, crc);
    return crc;
}

std::string frame_line(uint32_t tick, std::string_view what, int ticks, const uint8_t* image,
                       const host::cursor_state* cursor) {
    std::string line = std::to_string(tick);
    line += ' ';
    line += what;
    if (ticks >= 0) line += " " + std::to_string(ticks);
    if (image != nullptr) {
        char crc[10];
        std::snprintf(crc, sizeof crc, " %08x", shown_picture_crc(image));
        line += crc;
        if (cursor != nullptr && cursor->visible)
            line += " " + std::to_string(cursor->col) + "," + std::to_string(cursor->row);
        else
            line += " -";
    }
    line += '\n';
    return line;
}

void frame_log::write_pending() {
    std::string why;
    if (file_ && log_lost_.option.empty() && !write_stream(file_.get(), pending_, why))
        log_lost_ = {"--frame-log", log_path_, why};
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
                    const host::cursor_state* cursor) {
    if (!open_) return;
    ++lines_;
    if (file_ && log_lost_.option.empty()) {
        pending_ += frame_line(tick, what, ticks, image, cursor);
        if (pending_.size() >= FRAME_LOG_BUFFER) write_pending();
    }
    if (images_.empty() || image == nullptr || !images_lost_.option.empty()) return;
    const uint32_t crc = shown_picture_crc(image);
    if (last_png_.empty() || crc != last_crc_) {
        last_png_ = host::png_of_image(image);
        last_crc_ = crc;
    }
    std::string why;
    char name[16];
    std::snprintf(name, sizeof name, "/%06u.png", lines_);
    if (last_png_.empty())
        images_lost_ = {"--frame-images", images_, host::png_failure()};
    else if (!write_file_whole(images_ + name, last_png_, why))
        images_lost_ = {"--frame-images", images_ + name, why};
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
