// What the kernel counts of a TCP socket's sending, apart from the C
// library's headers, whose tcp_info lacks it.
#pragma once

#include <cstdint>

// The segments with data the socket has sent so far; 0 when it cannot be read.
uint32_t data_segments_sent(int fd);
