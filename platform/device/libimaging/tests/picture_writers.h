// Small PNG and JPEG files written for the decoder tests.
#pragma once

#include <string>
#include <vector>

namespace imagingtest {

// A PNG of the given colour type and bit depth; samples hold one value per channel and pixel
// (palette images: indices, with the palette given as r, g, b triples).
std::string writePng(const std::string& name, int width, int height, int colorType, int depth,
                     const std::vector<int>& samples, const std::vector<int>& palette = {});
// A JPEG of 8-bit gray samples; truncate drops bytes from the end.
std::string writeJpeg(const std::string& name, int width, int height,
                      const std::vector<unsigned char>& gray, size_t truncate = 0);
std::string writeBytes(const std::string& name, const std::string& bytes);

}  // namespace imagingtest
