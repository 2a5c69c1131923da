// Thumbnail files: encoded covers and raw pixels to JPEG files of the thumbnail size, the
// contrast stretch for the e-paper display and the refusal of the placeholder cover.
#include <Imlib2.h>
#include <fcntl.h>
#include <plog.h>
#include <sys/stat.h>
#include <testroot.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "extractutil.h"
#include "extractutil_internal.h"

namespace {

// The histogram of the known placeholder cover, as level:count pairs.
constexpr int kPlaceholder[][2] = {
    {116, 1},   {126, 1},   {128, 1},  {131, 1},  {132, 1},   {133, 2},   {135, 3},  {136, 2},
    {137, 1},   {138, 4},   {139, 2},  {140, 2},  {141, 5},   {142, 3},   {144, 5},  {145, 9},
    {146, 21},  {147, 430}, {148, 11}, {149, 10}, {150, 431}, {151, 431}, {152, 14}, {153, 17},
    {154, 434}, {155, 17},  {156, 20}, {157, 14}, {158, 421}, {159, 6},   {160, 3},  {161, 3},
    {162, 3},   {163, 5},   {164, 1},  {165, 1},  {166, 1},   {169, 1},   {170, 1},  {171, 1},
    {172, 112}, {173, 2},   {174, 1},  {175, 2},  {184, 1},   {187, 1},   {188, 1},  {197, 1},
    {220, 1},   {221, 1},   {230, 1},  {231, 1},  {234, 1},   {235, 2},   {236, 1},  {237, 2},
    {239, 5},   {240, 1},   {241, 6},  {242, 1},  {243, 3},   {244, 5},   {245, 3},  {246, 5},
    {247, 10},  {248, 4},   {249, 3},  {250, 5},  {251, 6},   {252, 6},   {253, 9},  {254, 6},
    {255, 651},
};

std::vector<int> placeholderHistogram() {
    std::vector<int> counts(256, 0);
    for (const auto& entry : kPlaceholder) counts[entry[0]] = entry[1];
    return counts;
}

int luminance(uint32_t pixel) {
    const int b0 = pixel & 0xff, b1 = (pixel >> 8) & 0xff, b2 = (pixel >> 16) & 0xff;
    return (77 * b0 + 150 * b1 + 29 * b2 + 127) >> 8;
}

const char* errnoText() {
    return plog_errno_name(errno);
}

// Saves the current image as JPEG; 0 or -1.
int saveJpeg(const std::string& path) {
    imlib_image_set_format("jpg");
    Imlib_Load_Error error = IMLIB_LOAD_ERROR_NONE;
    imlib_save_image_with_error_return(path.c_str(), &error);
    if (error != IMLIB_LOAD_ERROR_NONE) return -1;
    chmod(path.c_str(), 0644);
    return 0;
}

// Scales the current image to fit width x height, enlarging when allowed, and saves it.
int scaleAndSave(const std::string& path, int width, int height, bool enlarge, bool debugLines) {
    const int w = imlib_image_get_width();
    const int h = imlib_image_get_height();
    Imlib_Image source = imlib_context_get_image();
    imlib_context_set_anti_alias(1);
    int nw = w, nh = h;
    double zoom = 1.0;
    if (w != width || h != height) {
        zoom = std::min(static_cast<double>(width) / w, static_cast<double>(height) / h);
        if (!enlarge) zoom = std::min(zoom, 1.0);
        nw = std::min(static_cast<int>(w * zoom + 0.5), width);
        nh = std::min(static_cast<int>(h * zoom + 0.5), height);
    }
    if (debugLines) {
        if (nw == w && nh == h)
            plog_debug(0, "ExtractorUtil:ResizeThumbnail:thumbsize=%d,%d;zoom=1:", w, h);
        else
            plog_debug(0, "ExtractorUtil:ResizeThumbnail:thumbsize=%d,%d;resized=%d,%d;zoom=%f:", w,
                       h, nw, nh, zoom);
    } else if (nw == w && nh == h) {
        plog_warn("ExtractorUtil:imlib2jpg:thumbsize=%d,%d;zoom=1:", w, h);
    } else {
        plog_warn("ExtractorUtil:imlib2jpg:thumbsize=%d_%d;resized=%d_%d;zoom=%f:", w, h, nw, nh,
                  zoom);
    }
    Imlib_Image scaled = imlib_create_cropped_scaled_image(0, 0, w, h, nw, nh);
    if (!scaled) return -1;
    imlib_context_set_image(scaled);
    int result = saveJpeg(path);
    imlib_free_image();
    imlib_context_set_image(source);
    return result;
}

}  // namespace

namespace extractutil {

int scale_image_to_thumbnail_file(void* image, const std::string& path) {
    imlib_context_set_image(image);
    if (imlib_image_get_width() == 0 || imlib_image_get_height() == 0) {
        plog_error("ExtractorUtil:imlib2jpg:errno=%d,msg=%s,reason=ZeroImageSize:", errno,
                   errnoText());
        return -1;
    }
    if (scaleAndSave(path, EXTRACTOR_THUMB_MAX_WIDTH, EXTRACTOR_THUMB_MAX_HEIGHT, true, false) !=
        0) {
        plog_error("ExtractorUtil:imlib2jpg:errno=%d,msg=%s,reason=saveImageFailed:", errno,
                   errnoText());
        return -1;
    }
    return 0;
}

}  // namespace extractutil

namespace {

// The bytes per pixel of a raw format; 0 for a refused one.
int rawBytesPerPixel(int format) {
    switch (format) {
        case 0:
            return 1;
        case 2:
            return 3;
        case 4:
            return 2;
        case 6:
            return 4;
        default:
            return 0;
    }
}

uint32_t pack(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    return static_cast<uint32_t>(b0) | static_cast<uint32_t>(b1) << 8 |
           static_cast<uint32_t>(b2) << 16 | static_cast<uint32_t>(b3) << 24;
}

// Raw pixels to 32-bit pixels; empty when the format is refused or the data is too short.
std::vector<uint32_t> rawToData32(const unsigned char* data, size_t length, int width, int height,
                                  int format) {
    const int bpp = rawBytesPerPixel(format);
    if (bpp == 0) {
        plog_warn(
            "ExtractorUtil:raw2data32:errno=%d,msg=%s,reason=unsupportedImageFormat,format=%d:",
            errno, errnoText(), format);
        return {};
    }
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (pixels > (1u << 26) || pixels * bpp > length) {
        plog_warn("ExtractorUtil:raw2data32:errno=%d,msg=%s,reason=mallocFailed:", EINVAL,
                  "DATA32");
        return {};
    }
    std::vector<uint32_t> out(pixels);
    for (uint64_t i = 0; i < pixels; ++i) {
        const unsigned char* p = data + i * bpp;
        switch (format) {
            case 0:
                out[i] = pack(p[0], p[0], p[0], 255);
                break;
            case 2:
                out[i] = pack(p[0], p[1], p[2], 255);
                break;
            case 4:
                out[i] = pack(p[0], p[0], p[0], p[1]);
                break;
            default:
                memcpy(&out[i], p, 4);
        }
    }
    return out;
}

char* encodedToThumbnail(const unsigned char* data, size_t length, int scale) {
    const std::string path = extractutil::create_thumbnail_file(data, length);
    if (path.empty()) {
        plog_error("ExtractorUtil:image2uri:errno=%d,msg=%s,reason=createJpgFailed:", errno,
                   errnoText());
        return nullptr;
    }
    if (!scale) return strdup(path.c_str());
    Imlib_Load_Error error = IMLIB_LOAD_ERROR_NONE;
    Imlib_Image image = imlib_load_image_with_error_return(path.c_str(), &error);
    int result = -1;
    if (!image) {
        plog_error("ExtractorUtil:jpg2jpg:errno=%d,msg=%s,reason=loadImageFailed,file=%s:", errno,
                   errnoText(), path.c_str());
    } else {
        result = extractutil::scale_image_to_thumbnail_file(image, path);
        imlib_context_set_image(image);
        imlib_free_image();
    }
    if (result != 0) {
        plog_error("ExtractorUtil:image2uri:errno=%d,msg=%s,reason=resizeJpgFailed,path=%s:", errno,
                   errnoText(), path.c_str());
        unlink(path.c_str());
        return nullptr;
    }
    return strdup(path.c_str());
}

}  // namespace

namespace extractutil {

std::string devicePath(const std::string& path) {
    return qzDevicePath(path);
}

std::string create_thumbnail_file(const unsigned char* data, size_t length) {
    const std::string folder = devicePath(kThumbnailFolder);
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) {
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
            plog_error("ExtractorUtil:createthumb::Could not create thumbnail directory");
            return {};
        }
        plog_info("ExtractorUtil:createthumb:dir=%s:created thumbnail directory", kThumbnailFolder);
    }
    // Made with its ".jpg" name at once: no rename, and no process umask.
    std::string path = folder + "thumbnail_XXXXXX.jpg";
    int fd = mkstemps(path.data(), 4);
    if (fd < 0) {
        plog_error("ExtractorUtil:createthumb:file=%s:Could not create thumbnail file",
                   path.c_str());
        return {};
    }
    fchmod(fd, 0644);
    size_t done = 0;
    while (data && done < length) {
        ssize_t n = write(fd, data + done, length - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const bool written = !data || (done == length && fsync(fd) == 0);
    if (!written)
        plog_warn("ExtractorUtil:createthumb:errno=%d,msg=%s,reason=writeFailed:", errno,
                  errnoText());
    close(fd);
    if (written) return path;
    unlink(path.c_str());
    return {};
}

}  // namespace extractutil

extern "C" int hc_enhance_percent_limits_data32(uint32_t* pixels, int format, int targetFormat,
                                                int width, int height, int blackPercent,
                                                int whitePercent, int maxBlack, int minWhite) {
    const int64_t available = static_cast<int64_t>(std::max(width, 0)) * std::max(height, 0);
    // The histogram samples format x height pixels, never more than the image holds.
    const int64_t sampled = std::min<int64_t>(
        static_cast<int64_t>(std::max(format, 0)) * std::max(height, 0), available);
    if (!pixels || sampled <= 0) {
        plog_warn("EXUTILNAME:cbwerr::No valid pixels to calculate range");
        return -1;
    }
    std::vector<int> histogram(256, 0);
    for (int64_t i = 0; i < sampled; ++i)
        ++histogram[width == 4 ? (pixels[i] >> 8) & 0xff : luminance(pixels[i])];
    const std::vector<int> placeholder = placeholderHistogram();
    int black = -1, white = -1;
    int64_t sum = 0;
    for (int level = 0; level < 256; ++level) {
        sum += histogram[level];
        const int64_t percent = sum * 100 / sampled;
        if (black < 0 && percent > blackPercent) black = level;
        if (white < 0 && percent > 100 - whitePercent) white = level;
    }
    if (histogram == placeholder) {
        plog_info(
            "ExtractorUtil:hc_enhance_percent_limits_data32::VadozurovThumbnail found and "
            "discarded; ignore resize warnings.");
        return -1;
    }
    white = std::max(white, minWhite);
    black = std::min(black, maxBlack);
    if (white > 255 || black < 0 || white - black < 1)
        plog_warn("EXUTILNAME:cmaperr::Invalid black and white (and range) values");
    uint8_t table[256];
    for (int level = 0; level < 256; ++level) {
        int value;
        if (level < black) {
            value = 0;
        } else if (level >= white) {
            value = 255;
        } else {
            const float step = 255.0f / static_cast<float>(white - black);
            value = static_cast<int>(static_cast<float>(level - black) * step + 0.5f);
        }
        table[level] = static_cast<uint8_t>(std::clamp(value, 0, 255));
    }
    if (format != targetFormat && targetFormat == 6) {
        plog_warn("EXUTILNAME:converr::request to convert from gray to color ignored");
        return -1;
    }
    for (int64_t i = 0; i < available; ++i) {
        const uint32_t p = pixels[i];
        if (format == targetFormat) {
            pixels[i] =
                pack(table[p & 0xff], table[(p >> 8) & 0xff], table[(p >> 16) & 0xff], p >> 24);
        } else {
            const uint8_t g = table[luminance(p)];
            pixels[i] = pack(g, g, g, p >> 24);
        }
    }
    return 0;
}

extern "C" int hc_enhance_data32(uint32_t* pixels, int width, int height) {
    return hc_enhance_percent_limits_data32(pixels, 4, 4, width, height, 2, 2, 45, 210);
}

extern "C" char* convert_image_format_to_thumbnail_file(const unsigned char* data, size_t length,
                                                        int width, int height, int format, int,
                                                        int scale) {
    if (format >= 8) return data && length ? encodedToThumbnail(data, length, scale) : nullptr;
    if (!data || width <= 0 || height <= 0) return nullptr;
    std::vector<uint32_t> pixels = rawToData32(data, length, width, height, format);
    std::string path;
    bool ok = !pixels.empty();
    if (ok) path = extractutil::create_thumbnail_file(nullptr, 0);
    ok = ok && !path.empty();
    if (ok) {
        Imlib_Image image = imlib_create_image_using_copied_data(width, height, pixels.data());
        if (!image) {
            plog_error("ExtractorUtil:raw2jpg:errno=%d,msg=%s,reason=imlibCreateFailed,path=%s:",
                       errno, errnoText(), path.c_str());
            ok = false;
        } else {
            imlib_context_set_image(image);
            imlib_image_set_has_alpha(1);
            ok = (scale ? extractutil::scale_image_to_thumbnail_file(image, path)
                        : saveJpeg(path)) == 0;
            imlib_context_set_image(image);
            if (!ok && !scale)
                plog_error("ExtractorUtil:raw2uri:errno=%d,msg=%s,reason=saveImageFailed,path=%s:",
                           errno, errnoText(), path.c_str());
            imlib_free_image();
        }
    }
    if (!ok) {
        if (!path.empty() && unlink(path.c_str()) != 0 && errno != ENOENT)
            plog_warn(
                "ExtractorUtil:raw2uri:errno=%d,msg=%s,reason=cannotRemoveThumbnailFile,path=%s:",
                errno, errnoText(), path.c_str());
        plog_error("ExtractorUtil:image2uri:errno=%d,msg=%s,reason=rawToJpgFailed:", errno,
                   errnoText());
        return nullptr;
    }
    return strdup(path.c_str());
}

extern "C" char* extractor_resize_thumbnail(const char* path, int width, int height, int) {
    if (!path) return nullptr;
    if (width < 10 || height < 10) {
        plog_error("ExtractorUtil:ResizeThumbnail:width=%d,height=%d,reason=WidthOrHeightTooSmall:",
                   width, height);
        return nullptr;
    }
    const std::string out = std::string(path) + ".jpg";
    char* result = nullptr;
    Imlib_Load_Error error = IMLIB_LOAD_ERROR_NONE;
    Imlib_Image image = imlib_load_image_with_error_return(path, &error);
    if (!image) {
        plog_error("ExtractorUtil:ResizeThumbnail:errno=%d,msg=%s,reason=loadImageFailed,path=%s:",
                   errno, errnoText(), path);
    } else {
        imlib_context_set_image(image);
        const int w = imlib_image_get_width(), h = imlib_image_get_height();
        if (w < 10 || h < 10) {
            plog_warn(
                "ExtractorUtil:ResizeThumbnail:errno=%d,msg=%s,reason=ThumbnailTooSmall,w=%d,h=%d,"
                "path=%s:",
                0, "skipped", w, h, path);
        } else {
            imlib_context_set_anti_alias(1);
            uint32_t* pixels = imlib_image_get_data();
            const int enhanced = hc_enhance_data32(pixels, w, h);
            imlib_image_put_back_data(pixels);
            if (enhanced == 0) {
                if (scaleAndSave(out, width, height, false, true) == 0)
                    result = strdup(out.c_str());
                else
                    plog_error(
                        "ExtractorUtil:ResizeThumbnail:errno=%d,msg=%s,reason=saveImageFailed,path="
                        "%s:",
                        errno, errnoText(), out.c_str());
            }
        }
        imlib_free_image();
    }
    if (unlink(path) != 0)
        plog_warn(
            "ExtractorUtil:ResizeThumbnail:errno=%d,msg=%s,reason=cannotRemoveOriginalImage,path=%"
            "s:",
            errno, errnoText(), path);
    return result;
}
