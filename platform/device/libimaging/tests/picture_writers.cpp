// Writes the decoder tests' pictures with libpng and libjpeg.
#include "picture_writers.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

#include <jpeglib.h>
#include <png.h>

namespace imagingtest {

namespace {
std::string testPath(const std::string& name) {
    return "/tmp/imaging_test_" + std::to_string(getpid()) + "_" + name;
}
}  // namespace

std::string writePng(const std::string& name, int width, int height, int colorType, int depth,
                     const std::vector<int>& samples, const std::vector<int>& palette) {
    std::string path = testPath(name);
    FILE* f = fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, depth, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours;
    for (size_t i = 0; i + 2 < palette.size(); i += 3)
        colours.push_back(png_color{static_cast<png_byte>(palette[i]),
                                    static_cast<png_byte>(palette[i + 1]),
                                    static_cast<png_byte>(palette[i + 2])});
    if (!colours.empty()) png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    png_write_info(png, info);
    int channels = colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1;
    size_t perRow = static_cast<size_t>(width) * channels;
    std::vector<unsigned char> row(perRow * 2 + 8);
    for (int y = 0; y < height; ++y) {
        std::fill(row.begin(), row.end(), 0);
        for (size_t i = 0; i < perRow; ++i) {
            int v = samples[y * perRow + i];
            if (depth == 16) {
                row[2 * i] = static_cast<unsigned char>(v >> 8);
                row[2 * i + 1] = static_cast<unsigned char>(v);
            } else if (depth == 8) {
                row[i] = static_cast<unsigned char>(v);
            } else {
                size_t bit = i * depth;
                row[bit / 8] |= static_cast<unsigned char>(v << (8 - depth - bit % 8));
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    fclose(f);
    return path;
}

std::string writeJpeg(const std::string& name, int width, int height,
                      const std::vector<unsigned char>& gray, size_t truncate) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = width;
    c.image_height = height;
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(&gray[c.next_scanline * width]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string bytes(reinterpret_cast<char*>(mem), size - truncate);
    free(mem);
    return writeBytes(name, bytes);
}

std::string writeBytes(const std::string& name, const std::string& bytes) {
    std::string path = testPath(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

}  // namespace imagingtest
