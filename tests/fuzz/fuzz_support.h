// What the fuzz targets share: a folder of their own for the files the game
// reads, and the check that stops the run on a broken rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A fresh folder for this process with a copy of the built picture file in
// it as kavotia.cg2; removed when the process ends. Returns its path.
const std::string& fuzz_dir();

// Writes bytes to a file (replacing it).
void fuzz_write(const std::string& path, const uint8_t* data, size_t size);

// Stops the fuzzer with a message when a rule does not hold.
#define FUZZ_CHECK(cond, ...)                                             \
    do {                                                                  \
        if (!(cond)) fuzz_fail(__FILE__, __LINE__, #cond, ##__VA_ARGS__); \
    } while (0)

[[noreturn]] void fuzz_fail(const char* file, int line, const char* cond, const char* what = "");
