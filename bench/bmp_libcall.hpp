// The module's assembleBmpFile from the same source, built with -fno-builtin-memcpy so that its
// copies call the C library's memcpy instead of a copy expanded in line. Gives the file bytes
// (from malloc) and their count.
#pragma once
#include <cstddef>
#include <cstdint>

std::uint8_t *libcallAssembleBmpFile(const std::uint8_t *info, const std::uint8_t *pixels,
                                     std::size_t pixelCount, std::size_t *size);
