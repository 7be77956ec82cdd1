// Deflate (RFC 1951) in a zlib stream (RFC 1950), as zlib makes it:
// matches found through chains of three-byte hashes and taken lazily
// (a match is kept back a byte to see whether the next one is longer),
// then each block of 16 384 symbols coded with its own Huffman codes, the
// fixed ones, or stored, whichever is shortest.
#include "host/deflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <vector>

namespace host {

namespace {

constexpr size_t WINDOW = 32768;  // the farthest a match may reach back
constexpr size_t WINDOW_MASK = WINDOW - 1;
constexpr int MIN_MATCH = 3, MAX_MATCH = 258;
constexpr int HASH_BITS = 15;
constexpr size_t HASH_SIZE = size_t{1} << HASH_BITS;
// How long a chain of earlier places is followed, when a match is good
// enough to search less, or long enough not to look for a longer one a
// byte on, or to search no more: zlib's default level, but for the last
// two, raised to what its higher levels use, which makes the game's
// screens some 7 % smaller in the same time.
constexpr int MAX_CHAIN = 128, GOOD_LENGTH = 8, MAX_LAZY = 32, NICE_LENGTH = 258;
// A match of three bytes farther back than this costs more than the bytes.
constexpr size_t TOO_FAR = 4096;
constexpr size_t BLOCK_SYMBOLS = 16384;
constexpr size_t STORED_MAX = 65535;  // the most bytes of one stored block

constexpr int LITERALS = 286, DISTANCES = 30, CODE_LENGTHS = 19;
constexpr int END_OF_BLOCK = 256;
constexpr std::array<uint16_t, 29> LENGTH_BASE = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> LENGTH_EXTRA = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 30> DISTANCE_BASE = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> DISTANCE_EXTRA = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block gives the code lengths' own lengths.
constexpr std::array<uint8_t, 19> CODE_LENGTH_ORDER = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                       11, 4,  12, 3, 13, 2, 14, 1, 15};

// A literal byte (distance 0) or a match of length bytes from distance back.
struct symbol {
    uint16_t length;  // the byte itself for a literal
    uint16_t distance;
};

int length_index(int length) {
    return static_cast<int>(std::upper_bound(LENGTH_BASE.begin(), LENGTH_BASE.end(), length) - LENGTH_BASE.begin()) - 1;
}

int distance_index(int distance) {
    return static_cast<int>(std::upper_bound(DISTANCE_BASE.begin(), DISTANCE_BASE.end(), distance) -
                            DISTANCE_BASE.begin()) -
           1;
}

// Bits into bytes, the first bit the lowest, as deflate packs them.
class bit_writer {
public:
    explicit bit_writer(std::string& out) : out_(out) {}
    void put(uint32_t value, int count) {
        bits_ |= static_cast<uint64_t>(value) << count_;
        count_ += count;
        while (count_ >= 8) {
            out_ += static_cast<char>(bits_ & 0xFF);
            bits_ >>= 8;
            count_ -= 8;
        }
    }
    // On to the next whole byte.
    void align() {
        if (count_ > 0) put(0, 8 - count_);
    }

private:
    std::string& out_;
    uint64_t bits_ = 0;
    int count_ = 0;
};

constexpr int MAX_SYMBOLS = 288;  // the fixed literal code's, the largest alphabet

// A Huffman code of up to MAX_SYMBOLS symbols: each one's length in bits
// (0: none) and its bits, reversed as deflate sends them.
struct huffman {
    std::array<uint8_t, MAX_SYMBOLS> lengths{};
    std::array<uint16_t, MAX_SYMBOLS> codes{};
};

// The canonical codes of the lengths.
void make_codes(huffman& h, int symbols) {
    std::array<uint16_t, 16> count{}, next{};
    for (int s = 0; s < symbols; ++s) ++count[h.lengths[s]];
    count[0] = 0;
    uint16_t code = 0;
    for (int bits = 1; bits < 16; ++bits) {
        code = static_cast<uint16_t>((code + count[bits - 1]) << 1);
        next[bits] = code;
    }
    for (int s = 0; s < symbols; ++s) {
        const int l = h.lengths[s];
        uint16_t c = l != 0 ? next[l]++ : 0, reversed = 0;
        for (int i = 0; i < l; ++i, c >>= 1) reversed = static_cast<uint16_t>(reversed << 1 | (c & 1));
        h.codes[s] = reversed;
    }
}

// The code for symbols used as often as freq says (0: not used), no
// length over max_bits. At least two symbols get a code, so that the code
// is complete, as inflaters ask.
huffman huffman_of(const uint32_t* used_freq, int symbols, int max_bits) {
    std::array<uint32_t, MAX_SYMBOLS> freq{};
    int used = 0;
    for (int s = 0; s < symbols; ++s) used += (freq[s] = used_freq[s]) != 0;
    for (int s = 0; used < 2 && s < symbols; ++s)
        if (freq[s] == 0) {
            freq[s] = 1;
            ++used;
        }
    huffman h;
    for (;;) {
        // The leaves from the rarest (the lower symbol first among equals,
        // so that every build makes the same code), then each node made of
        // the two lightest left: nodes are made in order of weight, so the
        // lightest is the next leaf or the next node.
        std::array<int16_t, MAX_SYMBOLS> leaf{};
        int leaves = 0;
        for (int s = 0; s < symbols; ++s)
            if (freq[s] != 0) leaf[leaves++] = static_cast<int16_t>(s);
        std::sort(leaf.begin(), leaf.begin() + leaves,
                  [&freq](int a, int b) { return freq[a] != freq[b] ? freq[a] < freq[b] : a < b; });
        std::array<uint64_t, 2 * MAX_SYMBOLS> weight{};
        std::array<int16_t, 2 * MAX_SYMBOLS> parent{}, depth{};
        for (int i = 0; i < leaves; ++i) weight[i] = freq[leaf[i]];
        int next_leaf = 0, next_node = leaves, made = leaves;
        auto lightest = [&] {
            return next_leaf < leaves && (next_node == made || weight[next_leaf] <= weight[next_node]) ? next_leaf++
                                                                                                       : next_node++;
        };
        while (made < 2 * leaves - 1) {
            const int a = lightest(), b = lightest();
            weight[made] = weight[a] + weight[b];
            parent[a] = parent[b] = static_cast<int16_t>(made);
            ++made;
        }
        // A node's depth is its parent's and one; parents come after.
        int deepest = 0;
        for (int n = made - 2; n >= 0; --n) {
            depth[n] = static_cast<int16_t>(depth[parent[n]] + 1);
            if (n < leaves) deepest = std::max<int>(deepest, depth[n]);
        }
        if (deepest <= max_bits) {
            for (int i = 0; i < leaves; ++i) h.lengths[leaf[i]] = static_cast<uint8_t>(depth[i]);
            make_codes(h, symbols);
            return h;
        }
        // Too deep: the rare symbols made less rare until it fits.
        for (int s = 0; s < symbols; ++s)
            if (freq[s] != 0) freq[s] = (freq[s] >> 1) | 1;
    }
}

// One code length of the dynamic header, or a run: 16 repeats the length
// before 3 to 6 times, 17 gives 3 to 10 zeros, 18 11 to 138.
struct length_step {
    uint8_t code;
    uint8_t extra;
};

struct length_steps {
    std::array<length_step, LITERALS + DISTANCES> steps;
    int count = 0;
    void add(int code, size_t extra) { steps[count++] = {static_cast<uint8_t>(code), static_cast<uint8_t>(extra)}; }
};

length_steps steps_of(const uint8_t* lengths, size_t n) {
    length_steps out;
    for (size_t i = 0; i < n;) {
        const uint8_t l = lengths[i];
        size_t run = 1;
        while (i + run < n && lengths[i + run] == l) ++run;
        i += run;
        if (l == 0) {
            for (; run >= 11; run -= std::min<size_t>(run, 138)) out.add(18, std::min<size_t>(run, 138) - 11);
            if (run >= 3) {
                out.add(17, run - 3);
                run = 0;
            }
        } else {
            out.add(l, 0);
            --run;
            for (; run >= 3; run -= std::min<size_t>(run, 6)) out.add(16, std::min<size_t>(run, 6) - 3);
        }
        for (; run > 0; --run) out.add(l, 0);
    }
    return out;
}

int step_extra_bits(uint8_t code) { return code == 16 ? 2 : code == 17 ? 3 : code == 18 ? 7 : 0; }

// The block's symbols, as the block's own codes, the fixed ones or stored
// (raw: the bytes they stand for), whichever takes fewest bits.
void write_block(bit_writer& out, std::string& bytes_out, const std::vector<symbol>& symbols, std::string_view raw,
                 bool last) {
    std::array<uint32_t, MAX_SYMBOLS> literal_freq{}, distance_freq{};
    uint64_t extra_bits = 0;
    for (const symbol& s : symbols) {
        if (s.distance == 0) {
            ++literal_freq[s.length];
            continue;
        }
        const int li = length_index(s.length), di = distance_index(s.distance);
        ++literal_freq[257 + li];
        ++distance_freq[di];
        extra_bits += LENGTH_EXTRA[li] + DISTANCE_EXTRA[di];
    }
    literal_freq[END_OF_BLOCK] = 1;

    auto cost = [&](const huffman& literals, const huffman& distances) {
        uint64_t bits = extra_bits;
        for (int s = 0; s < LITERALS; ++s) bits += uint64_t{literal_freq[s]} * literals.lengths[s];
        for (int s = 0; s < DISTANCES; ++s) bits += uint64_t{distance_freq[s]} * distances.lengths[s];
        return bits;
    };

    // The fixed codes.
    huffman fixed_literals, fixed_distances;
    for (int s = 0; s < 288; ++s) fixed_literals.lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    for (int s = 0; s < 32; ++s) fixed_distances.lengths[s] = 5;
    make_codes(fixed_literals, 288);
    make_codes(fixed_distances, 32);
    const uint64_t fixed_bits = 3 + cost(fixed_literals, fixed_distances);

    // The block's own codes and the header that gives them.
    const huffman own_literals = huffman_of(literal_freq.data(), LITERALS, 15);
    const huffman own_distances = huffman_of(distance_freq.data(), DISTANCES, 15);
    int literal_count = LITERALS, distance_count = DISTANCES;
    while (literal_count > 257 && own_literals.lengths[literal_count - 1] == 0) --literal_count;
    while (distance_count > 1 && own_distances.lengths[distance_count - 1] == 0) --distance_count;
    std::array<uint8_t, LITERALS + DISTANCES> header_lengths{};
    std::copy_n(own_literals.lengths.begin(), literal_count, header_lengths.begin());
    std::copy_n(own_distances.lengths.begin(), distance_count, header_lengths.begin() + literal_count);
    const length_steps steps = steps_of(header_lengths.data(), static_cast<size_t>(literal_count + distance_count));
    std::array<uint32_t, CODE_LENGTHS> step_freq{};
    for (int i = 0; i < steps.count; ++i) ++step_freq[steps.steps[i].code];
    const huffman step_code = huffman_of(step_freq.data(), CODE_LENGTHS, 7);
    int order_count = CODE_LENGTHS;
    while (order_count > 4 && step_code.lengths[CODE_LENGTH_ORDER[order_count - 1]] == 0) --order_count;
    uint64_t dynamic_bits = 3 + 5 + 5 + 4 + 3 * uint64_t(order_count) + cost(own_literals, own_distances);
    for (int i = 0; i < steps.count; ++i)
        dynamic_bits += step_code.lengths[steps.steps[i].code] + step_extra_bits(steps.steps[i].code);

    // Stored: to a whole byte, then each piece's length and its bytes.
    const uint64_t pieces = std::max<uint64_t>(1, (raw.size() + STORED_MAX - 1) / STORED_MAX);
    const uint64_t stored_bits = 3 + 7 + pieces * 32 + (pieces - 1) * 8 + 8 * uint64_t(raw.size());

    if (stored_bits < fixed_bits && stored_bits < dynamic_bits) {
        size_t at = 0;
        do {
            const size_t n = std::min(raw.size() - at, STORED_MAX);
            const bool final_piece = at + n == raw.size();
            out.put(last && final_piece ? 1 : 0, 3);
            out.align();
            out.put(static_cast<uint32_t>(n), 16);
            out.put(static_cast<uint32_t>(~n & 0xFFFF), 16);
            bytes_out.append(raw.substr(at, n));
            at += n;
        } while (at < raw.size());
        return;
    }

    const bool fixed = fixed_bits <= dynamic_bits;
    out.put(last ? 1 : 0, 1);
    out.put(fixed ? 1 : 2, 2);
    if (!fixed) {
        out.put(static_cast<uint32_t>(literal_count - 257), 5);
        out.put(static_cast<uint32_t>(distance_count - 1), 5);
        out.put(static_cast<uint32_t>(order_count - 4), 4);
        for (int i = 0; i < order_count; ++i) out.put(step_code.lengths[CODE_LENGTH_ORDER[i]], 3);
        for (int i = 0; i < steps.count; ++i) {
            const length_step& s = steps.steps[i];
            out.put(step_code.codes[s.code], step_code.lengths[s.code]);
            out.put(s.extra, step_extra_bits(s.code));
        }
    }
    const huffman& literals = fixed ? fixed_literals : own_literals;
    const huffman& distances = fixed ? fixed_distances : own_distances;
    for (const symbol& s : symbols) {
        if (s.distance == 0) {
            out.put(literals.codes[s.length], literals.lengths[s.length]);
            continue;
        }
        const int li = length_index(s.length), di = distance_index(s.distance);
        out.put(literals.codes[257 + li], literals.lengths[257 + li]);
        out.put(s.length - LENGTH_BASE[li], LENGTH_EXTRA[li]);
        out.put(distances.codes[di], distances.lengths[di]);
        out.put(s.distance - DISTANCE_BASE[di], DISTANCE_EXTRA[di]);
    }
    out.put(literals.codes[END_OF_BLOCK], literals.lengths[END_OF_BLOCK]);
}

// How many of the first `room` bytes at a and b are the same, compared
// eight at a time.
size_t same_bytes(const char* a, const char* b, size_t room) {
    size_t n = 0;
    for (; n + 8 <= room; n += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y) {
            if constexpr (std::endian::native == std::endian::little) return n + std::countr_zero(x ^ y) / 8;
            break;
        }
    }
    while (n < room && a[n] == b[n]) ++n;
    return n;
}

// A place in the bytes, -1 for none: the bytes are a picture's rows, far
// below 2 GB.
using place = int32_t;

// For each hash of three bytes the last place it was seen, and for each
// place the one before it with the same hash: kept from one stream to the
// next, as making them afresh (256 KB, past what malloc keeps at hand)
// costs as much as a screen's whole stream. Only the heads start afresh: a
// place's entry is read only once the place is entered.
struct chain_tables {
    std::vector<place> head = std::vector<place>(HASH_SIZE, -1);
    std::vector<place> prev = std::vector<place>(WINDOW, -1);
};

// The matches.
class matcher {
public:
    explicit matcher(std::string_view bytes, chain_tables& tables)
        : bytes_(bytes), head_(tables.head), prev_(tables.prev) {
        std::fill(head_.begin(), head_.end(), -1);
    }

    // Enters the place in its chain; gives the place seen before with
    // the same hash, -1 for none.
    place insert(size_t at) {
        if (at + MIN_MATCH > bytes_.size()) return -1;
        const uint32_t h = hash(at);
        const place before = head_[h];
        prev_[at & WINDOW_MASK] = before;
        head_[h] = static_cast<place>(at);
        return before;
    }

    // The longest match for the bytes at `at` along the chain from
    // `candidate`, longer than `shortest`; its length (0 for none) and
    // distance.
    int longest(size_t at, place candidate, int shortest, int& distance) const {
        const size_t room = std::min<size_t>(MAX_MATCH, bytes_.size() - at);
        if (room < static_cast<size_t>(MIN_MATCH)) return 0;
        const size_t limit = at > WINDOW ? at - WINDOW : 0;
        int chain = shortest >= GOOD_LENGTH ? MAX_CHAIN / 4 : MAX_CHAIN;
        int best = std::max(shortest, MIN_MATCH - 1);
        if (static_cast<size_t>(best) >= room) return 0;
        const char* here = bytes_.data() + at;
        for (; candidate >= 0 && static_cast<size_t>(candidate) >= limit && chain > 0; --chain) {
            const char* there = bytes_.data() + candidate;
            if (there[best] == here[best] && there[0] == here[0]) {
                const size_t n = same_bytes(there, here, room);
                if (static_cast<int>(n) > best) {
                    best = static_cast<int>(n);
                    distance = static_cast<int>(at - static_cast<size_t>(candidate));
                    if (best >= NICE_LENGTH || n == room) break;
                }
            }
            const place next = prev_[static_cast<size_t>(candidate) & WINDOW_MASK];
            if (next >= candidate) break;
            candidate = next;
        }
        return best > std::max(shortest, MIN_MATCH - 1) ? best : 0;
    }

private:
    uint32_t hash(size_t at) const {
        const auto b = [this, at](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes_[at + i])); };
        return ((b(0) | b(1) << 8 | b(2) << 16) * 2654435761U) >> (32 - HASH_BITS);
    }

    std::string_view bytes_;
    std::vector<place>& head_;
    std::vector<place>& prev_;
};

}  // namespace

std::vector<uint8_t> huffman_lengths(const std::vector<uint32_t>& freq, int max_bits) {
    const int symbols = static_cast<int>(std::min<size_t>(freq.size(), MAX_SYMBOLS));
    const huffman h = huffman_of(freq.data(), symbols, max_bits);
    return std::vector<uint8_t>(h.lengths.begin(), h.lengths.begin() + symbols);
}

uint32_t adler32_of(std::string_view bytes, uint32_t adler) {
    uint32_t a = adler & 0xFFFF, b = adler >> 16;
    // 5552 bytes is the most that can be summed before b overflows.
    for (size_t at = 0; at < bytes.size();) {
        const size_t end = std::min(bytes.size(), at + 5552);
        for (; at < end; ++at) {
            a += static_cast<uint8_t>(bytes[at]);
            b += a;
        }
        a %= 65521;
        b %= 65521;
    }
    return b << 16 | a;
}

std::string zlib_compressed(std::string_view bytes) {
    std::string out = "\x78\x9C";  // deflate with a 32 KB window, zlib's default level
    bit_writer bits(out);
    thread_local chain_tables tables;
    matcher matches(bytes, tables);
    std::vector<symbol> symbols;
    symbols.reserve(BLOCK_SYMBOLS);
    size_t block_start = 0, block_end = 0;
    auto add = [&](symbol s) {
        symbols.push_back(s);
        block_end += s.distance == 0 ? 1 : s.length;
        if (symbols.size() < BLOCK_SYMBOLS) return;
        write_block(bits, out, symbols, bytes.substr(block_start, block_end - block_start), false);
        symbols.clear();
        block_start = block_end;
    };
    auto literal = [&](size_t at) { add({static_cast<uint8_t>(bytes[at]), 0}); };

    // Lazily: the match found at a place is taken only when the next place
    // has none longer; else the place's byte goes as a literal.
    int held_length = 0, held_distance = 0;
    bool held_byte = false;
    for (size_t at = 0;;) {
        int length = 0, distance = 0;
        if (at < bytes.size()) {
            const place candidate = matches.insert(at);
            if (held_length < MAX_LAZY) length = matches.longest(at, candidate, held_length, distance);
            if (length == MIN_MATCH && static_cast<size_t>(distance) > TOO_FAR) length = 0;
        }
        if (held_length >= MIN_MATCH && length <= held_length) {
            add({static_cast<uint16_t>(held_length), static_cast<uint16_t>(held_distance)});
            const size_t end = at - 1 + static_cast<size_t>(held_length);
            for (size_t q = at + 1; q < end; ++q) matches.insert(q);
            at = end;
            held_length = 0;
            held_byte = false;
            continue;
        }
        if (held_byte) literal(at - 1);
        if (at >= bytes.size()) break;
        held_byte = true;
        held_length = length;
        held_distance = distance;
        ++at;
    }
    write_block(bits, out, symbols, bytes.substr(block_start, block_end - block_start), true);
    bits.align();
    const uint32_t adler = adler32_of(bytes);
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(adler >> shift);
    return out;
}

}  // namespace host
