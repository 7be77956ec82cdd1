// The console stream's formatting, for the few conversions the game uses.
#include "toolkit/format.h"

#include <cstring>

namespace {

// Expands a printf-style format into a caller's buffer, handling just %%, %s, %c, %d and %ld.
// scr_format copies plain text, has read_conversion parse what follows each '%', then fetches the
// argument itself and writes it with its padding. The count n keeps growing past the end of the
// buffer, which is how text that does not fit is noticed. The result is the length, or -1 for a
// refused conversion, a null string or too little room; no terminating zero is written.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A conversion's flag, width, precision and length, read from after its '%'.
struct conversion {
    bool left = false;
    int width = 0;
    bool has_precision = false;
    // The parser has no access to the arguments, so it only notes the '*' and scr_format fetches
    // the value.
    bool precision_from_args = false;
    int precision = 0;
    bool is_long = false;
    char kind = 0;
};

constexpr int MOST = 1 << 20;  // widths and precisions above are held here

int read_number(const char*& p) {
    int n = 0;
    // n is below MOST before each multiplication, so it cannot pass 10485759 and the int never
    // overflows.
    for (; is_digit(*p); ++p) n = n < MOST ? n * 10 + (*p - '0') : MOST;
    return n;
}

// The conversion at p, p moved onto its last character; kind 0 for one that
// is not done here.
conversion read_conversion(const char*& p) {
    conversion c;
    if (*p == '%') {
        c.kind = '%';
        return c;
    }
    if (*p == '-') {
        c.left = true;
        ++p;
    }
    if (*p == '0') return c;  // the zero flag
    c.width = read_number(p);
    if (*p == '.') {
        c.has_precision = true;
        ++p;
        if (*p == '*') {
            c.precision_from_args = true;
            ++p;
        } else {
            c.precision = read_number(p);
        }
    }
    if (*p == 'l') {
        c.is_long = true;
        ++p;
    }
    // The format's terminating zero matches none of these, so a lone '%' at the end is refused
    // before the caller steps past it.
    const bool fits = *p == 's' ? !c.is_long : (*p == 'd' || (*p == 'c' && !c.is_long)) && !c.has_precision;
    if (fits) c.kind = *p;
    return c;
}

}  // namespace

int scr_format(char* out, size_t size, const char* format, va_list args) {
    size_t n = 0;
    auto put = [&](const char* text, size_t length) {
        // A piece is copied whole or not at all, and must leave at least one byte of the buffer
        // free.
        if (n + length < size) std::memcpy(out + n, text, length);
        n += length;
    };
    auto pad = [&](int count) {
        for (; count > 0 && n < size; --count) out[n++] = ' ';
        // Adds the blanks that found no room: with size 10, n 8 and count 5, two are written and n
        // becomes 13.
        n += static_cast<size_t>(count > 0 ? count : 0);
    };
    auto padded = [&](const conversion& c, const char* text, size_t length) {
        const int room = c.width > static_cast<int>(length) ? c.width - static_cast<int>(length) : 0;
        if (!c.left) pad(room);
        put(text, length);
        if (c.left) pad(room);
    };
    for (const char* p = format; *p != 0 && n < size; ++p) {
        if (*p != '%') {
            // The text up to the next conversion at once.
            const size_t length = std::strcspn(p, "%");
            put(p, length);
            // length is at least 1 here, and the loop's own ++p takes the last step.
            p += length - 1;
            continue;
        }
        ++p;
        conversion c = read_conversion(p);
        if (c.kind == 0) return -1;
        if (c.kind == '%') {
            out[n++] = '%';
        } else if (c.kind == 's') {
            if (c.precision_from_args) {
                c.precision = va_arg(args, int);
                // A negative precision counts as none, so the whole string is written.
                c.has_precision = c.precision >= 0;
            }
            const char* s = va_arg(args, const char*);
            if (s == nullptr) return -1;
            // With a precision, strnlen reads no further than that many bytes, so the string need
            // not end within them.
            const size_t length = c.has_precision ? strnlen(s, static_cast<size_t>(c.precision)) : std::strlen(s);
            padded(c, s, length);
        } else if (c.kind == 'c') {
            const char ch = static_cast<char>(static_cast<unsigned char>(va_arg(args, int)));
            padded(c, &ch, 1);
        } else {
            const long v = c.is_long ? va_arg(args, long) : va_arg(args, int);
            // Subtracting as unsigned gives the right magnitude even for the lowest long, whose
            // negation would overflow.
            unsigned long magnitude = v < 0 ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
            char digits[24];
            size_t at = sizeof digits;
            // The digits are filled in from the right, and the loop runs at least once so that 0
            // gives "0".
            do {
                digits[--at] = static_cast<char>('0' + magnitude % 10);
                magnitude /= 10;
            } while (magnitude != 0);
            if (v < 0) digits[--at] = '-';
            padded(c, digits + at, sizeof digits - at);
        }
    }
    return n < size ? static_cast<int>(n) : -1;
}
