// Test images made on the spot: PNG through libpng, JPEG through libjpeg (with restart
// intervals, so that a file can carry bands), and reference decodes through libpng and djpeg.
#include "ImageFixtures.h"

#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include <jpeglib.h>

namespace qztest {

// Generates test pixels, encodes them in memory and gets the expected decodes to compare against.
// A seeded pattern goes into the encoders; `parseJpeg` then records where the header, the height
// field, the band segment and the entropy-coded intervals lie in the JPEG. The two band editing
// functions depend on those offsets: moving the segment shifts them and parses again, so the
// segment's fields are filled in last. The command-line tools exchange data through temporary
// folders, and their netpbm output comes back through `readPnm`.
Pixels makePattern(int width, int height, int channels, unsigned seed) {
    Pixels p{width, height, channels, std::vector<uint8_t>(size_t(width) * height * channels)};
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                // For x=100, y=10, c=1, seed=2 the sum is 300+20+50+26=396, which wraps to 140.
                // Tile (11, 0) of the 9×11 checkerboard is odd, so the value is inverted to 115.
                int v = (x * 3 + y * 2 + c * 50 + int(seed) * 13) % 256;
                if (((x / 9) ^ (y / 11)) & 1) v = 255 - v;
                // Adds noise of 0 to 8. The generator's sequence is fixed by the C++ standard, so
                // a seed gives the same bytes on each run.
                v = (v + int(rng() % 9)) % 256;
                p.data[(size_t(y) * width + x) * channels + c] = uint8_t(v);
            }
    return p;
}

namespace {

// libpng hands over its output in pieces; the io pointer is the vector that `writePng` returns.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// Nothing is buffered here, but libpng needs a function: given null it would fall back to one that
// treats the io pointer as a FILE.
void flushNothing(png_structp) {}

struct ReadCursor {
    const std::vector<uint8_t>* bytes;
    size_t pos;
};
void readBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* c = static_cast<ReadCursor*>(png_get_io_ptr(png));
    // `png_error` does not return: it jumps to the `setjmp` in `readPngDirect`, so the copy below
    // runs only when enough bytes are left.
    if (c->pos + length > c->bytes->size()) png_error(png, "short");
    std::memcpy(data, c->bytes->data() + c->pos, length);
    c->pos += length;
}

// Samples per pixel as stored in a row. A palette pixel counts as one because it holds only an
// index.
int channelsOf(int colorType) {
    switch (colorType) {
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_PALETTE: return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB: return 3;
        default: return 4;
    }
}

}  // namespace

std::vector<uint8_t> writePng(const Pixels& pixels, const PngOptions& options) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // A libpng error in the calls below jumps back here with a non-zero value and leaves the
    // function as an exception.
    if (setjmp(png_jmpbuf(png))) throw std::runtime_error("png write failed");
    png_set_write_fn(png, &out, appendBytes, flushNothing);
    png_set_IHDR(png, info, pixels.width, pixels.height, options.bitDepth, options.colorType,
                 options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    png_byte alphas[256];
    if (options.colorType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < 256; ++i) {
            // Entry 3, for example, is (3, 252, 21) with alpha 15, so a mixed-up index or channel
            // shows in the decoded colour.
            palette[i] = {png_byte(i), png_byte(255 - i), png_byte((i * 7) & 255)};
            alphas[i] = png_byte((i * 5) & 255);
        }
        // The palette may not hold more entries than the bit depth can index: 16 at 4 bits, though
        // the arrays are filled for 256.
        png_set_PLTE(png, info, palette, 1 << std::min(options.bitDepth, 8));
        if (options.transparency) png_set_tRNS(png, info, alphas, 1 << std::min(options.bitDepth, 8), nullptr);
    } else if (options.transparency) {
        // Without a palette, tRNS names a single transparent colour, here black. Gray images use
        // the gray field and RGB images the other three.
        png_color_16 key{};
        key.gray = 0;
        key.red = key.green = key.blue = 0;
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    // Rows: pack samples to the bit depth.
    const int ch = channelsOf(options.colorType);
    // Whole bytes per packed row: 9 gray pixels at 2 bits are 18 bits, so 3 bytes.
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<uint8_t> row(rowBytes);
    // Adam7 takes seven passes. Each pass is given all the full rows again, and libpng picks the
    // pixels that belong to it.
    const int passes = options.interlaced ? png_set_interlace_handling(png) : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < pixels.height; ++y) {
            // The packed branch below ORs bits into the row, so bits of the previous row must be
            // gone first.
            std::fill(row.begin(), row.end(), 0);
            for (int x = 0; x < pixels.width; ++x)
                for (int c = 0; c < ch; ++c) {
                    // When the colour type wants more channels than the pixels have, the last one
                    // is repeated; extra pixel channels are ignored. Three-channel pixels written
                    // as gray with alpha use channel 0 as gray and channel 1 as alpha.
                    const uint8_t v = pixels.data[(size_t(y) * pixels.width + x) * pixels.channels +
                                                  std::min(c, pixels.channels - 1)];
                    const size_t i = size_t(x) * ch + c;
                    if (options.bitDepth == 16) {
                        // PNG stores 16-bit samples high byte first. The low byte is made
                        // different from the high one (0x12 gives 0x12, 0x48), so taking the wrong
                        // byte changes the result.
                        row[i * 2] = v;
                        row[i * 2 + 1] = uint8_t(v ^ 0x5A);
                    } else if (options.bitDepth == 8) {
                        row[i] = v;
                    } else {
                        const int perByte = 8 / options.bitDepth;
                        // The leftmost sample goes into the highest bits. At 2 bits, sample 5 is
                        // the second in byte 1, so the shift is 4; a value of 0xC8 keeps its top
                        // bits, 3, and is stored as 0x30.
                        const int shift = 8 - options.bitDepth * (int(i % perByte) + 1);
                        row[i / perByte] |= uint8_t((v >> (8 - options.bitDepth)) << shift);
                    }
                }
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Pixels readPngDirect(const std::vector<uint8_t>& bytes, bool rgba) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    ReadCursor cursor{&bytes, 0};
    if (setjmp(png_jmpbuf(png))) throw std::runtime_error("png read failed");
    png_set_read_fn(png, &cursor, readBytes);
    png_read_info(png, info);
    const int type = png_get_color_type(png, info);
    // Asked before the transformations are set up, since transparency decides below whether an
    // alpha channel already exists.
    const bool trns = png_get_valid(png, info, PNG_INFO_tRNS);
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (trns) png_set_tRNS_to_alpha(png);
    if (type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
    if (rgba) {
        // An opaque 0xFF is appended only when neither the colour type nor a tRNS chunk supplies
        // alpha.
        if (!(type & PNG_COLOR_MASK_ALPHA) && !trns) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        // This mode multiplies colours by alpha, so translucent pixels do not come back as the
        // samples stored in the file.
        png_set_alpha_mode(png, PNG_ALPHA_OPTIMIZED, PNG_DEFAULT_sRGB);
    }
    png_set_interlace_handling(png);
    // Applies the transformations chosen above to `info`; only after this does the channel count
    // describe the output, and the buffer is sized from it.
    png_read_update_info(png, info);
    Pixels p;
    p.width = int(png_get_image_width(png, info));
    p.height = int(png_get_image_height(png, info));
    p.channels = png_get_channels(png, info);
    p.data.resize(size_t(p.width) * p.height * p.channels);
    std::vector<png_bytep> rows(p.height);
    for (int y = 0; y < p.height; ++y) rows[y] = &p.data[size_t(y) * p.width * p.channels];
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return p;
}

namespace {

uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// Walks the header segments from just after the two-byte start marker to the scan header, then
// splits the entropy-coded data at its restart markers.
void parseJpeg(JpegFile& f) {
    const auto& b = f.bytes;
    size_t pos = 2;
    while (pos + 4 <= b.size()) {
        const uint8_t marker = b[pos + 1];
        // The length field counts its own two bytes but not the marker, hence the step of 2 + len
        // to the next segment.
        const size_t len = be16(&b[pos + 2]);
        // Keeps the first APP4 segment. Zero can stand for "none found" because the file's start
        // marker occupies offset 0.
        if (marker == 0xE4 && f.segmentOffset == 0) f.segmentOffset = pos;
        // C4, C8 and CC lie in the range of the frame markers but do not start a frame: C4 holds
        // Huffman tables and CC arithmetic conditioning.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                           marker != 0xCC;
        // The height follows the marker (2 bytes), the length (2) and the sample precision (1).
        if (frame) f.heightOffset = pos + 5;
        if (marker == 0xDA) {
            f.headerLength = pos + 2 + len;
            break;
        }
        pos += 2 + len;
    }
    size_t start = f.headerLength;
    for (size_t i = start; i + 1 < b.size(); ++i) {
        if (b[i] != 0xFF) continue;
        const uint8_t m = b[i + 1];
        // An 0xFF data byte is followed by a stuffed zero, so it does not match here. Restart
        // markers and the end marker close an interval and are left out of it: data from 600 with
        // a marker at 900 gives {600, 300}, and the next interval starts at 902.
        if ((m >= 0xD0 && m <= 0xD7) || m == 0xD9) {
            f.intervals.push_back({start, i - start});
            start = i + 2;
            ++i;
        }
    }
}

}  // namespace

JpegFile writeJpeg(const Pixels& pixels, const JpegOptions& options) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* mem = nullptr;
    unsigned long memSize = 0;
    // libjpeg allocates the output buffer and leaves it to the caller, who frees it after copying
    // the bytes.
    jpeg_mem_dest(&cinfo, &mem, &memSize);
    cinfo.image_width = pixels.width;
    cinfo.image_height = pixels.height;
    cinfo.input_components = pixels.channels;
    cinfo.in_color_space = pixels.channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    // Has to follow `jpeg_set_defaults`, which sets up 4:2:0 for colour.
    for (int c = 0; c < cinfo.num_components && !options.subsampled; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    cinfo.restart_in_rows = options.restartRows;
    cinfo.arith_code = options.arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&cinfo, TRUE);
    // Markers written between the start of compression and the first scanline land ahead of the
    // frame header. A count of 0 still writes an empty APP5 segment; only a negative one leaves it
    // out.
    if (options.paddingBytes >= 0) {
        std::vector<uint8_t> pad(size_t(options.paddingBytes), 0x20);
        jpeg_write_marker(&cinfo, JPEG_APP0 + 5, pad.data(), unsigned(pad.size()));
    }
    if (options.bandSegment) {
        // The 48 bytes are an 8-byte signature, four 16-bit fields and four pairs of 32-bit
        // numbers. All but the signature stay zero until `setBandSegment` fills them.
        uint8_t seg[48] = {'Q', 'U', 'O', 'R', '_', 'R', 'S', 'T'};
        jpeg_write_marker(&cinfo, JPEG_APP0 + 4, seg, sizeof seg);
    }
    std::vector<JSAMPROW> rows(pixels.height);
    for (int y = 0; y < pixels.height; ++y)
        rows[y] = const_cast<JSAMPROW>(&pixels.data[size_t(y) * pixels.width * pixels.channels]);
    jpeg_write_scanlines(&cinfo, rows.data(), pixels.height);
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    JpegFile f;
    f.bytes.assign(mem, mem + memSize);
    std::free(mem);
    parseJpeg(f);
    return f;
}

void moveBandSegment(JpegFile& file, size_t at) {
    auto& b = file.bytes;
    // 52 bytes are the marker (2), the length (2) and the 48 data bytes.
    std::vector<uint8_t> segment(b.begin() + file.segmentOffset, b.begin() + file.segmentOffset + 52);
    b.erase(b.begin() + file.segmentOffset, b.begin() + file.segmentOffset + 52);
    size_t scan = 2;
    while (b[scan + 1] != 0xDA) scan += 2 + be16(&b[scan + 2]);
    if (at < scan + 4) throw std::runtime_error("band segment cannot start that early");
    // The padding segment has 4 bytes of its own. With the scan header at 330 and `at` 460, pad is
    // 126 and the segment takes 130 bytes, so the band segment starts at 460.
    const size_t pad = at - scan - 4;
    std::vector<uint8_t> insert = {0xFF, 0xE5, uint8_t((pad + 2) >> 8), uint8_t(pad + 2)};
    insert.resize(4 + pad, 0x20);
    insert.insert(insert.end(), segment.begin(), segment.end());
    b.insert(b.begin() + scan, insert.begin(), insert.end());
    // The move changes the header length and the interval offsets, so they are all found again
    // from the new bytes.
    JpegFile reparsed;
    reparsed.bytes = std::move(b);
    parseJpeg(reparsed);
    file = std::move(reparsed);
}

// Writes the fields in place, little-endian unlike JPEG's own numbers. `segmentOffset` must point
// at a band segment. The count is stored as given, even if it disagrees with `bands`, which lets
// tests build unsound tables.
void setBandSegment(JpegFile& file, int headerLength, int heightOffset, int rowsPerBand,
                    int count, const std::vector<std::pair<uint32_t, uint32_t>>& bands) {
    uint8_t* s = &file.bytes[file.segmentOffset];
    auto le16 = [](uint8_t* p, int v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); };
    auto le32 = [](uint8_t* p, uint32_t v) {
        for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
    };
    le16(s + 12, headerLength);
    le16(s + 14, heightOffset);
    le16(s + 16, rowsPerBand);
    le16(s + 18, count);
    // Four pairs fill the segment exactly: the last ends at byte 20 + 32 = 52. Further bands are
    // dropped rather than written over what follows.
    for (size_t i = 0; i < bands.size() && i < 4; ++i) {
        le32(s + 20 + 8 * i, bands[i].first);
        le32(s + 24 + 8 * i, bands[i].second);
    }
}

namespace {

bool readPnm(const std::string& path, Pixels& out) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxval = 0;
    if (!(in >> magic >> w >> h >> maxval)) return false;
    // Exactly one whitespace byte ends the header. Skipping more could swallow pixels whose values
    // happen to be whitespace.
    in.get();
    out.width = w;
    out.height = h;
    out.channels = magic == "P5" ? 1 : 3;
    out.data.resize(size_t(w) * h * out.channels);
    in.read(reinterpret_cast<char*>(out.data.data()), std::streamsize(out.data.size()));
    // A file with too few pixel bytes sets the fail state and gives false; `out` has been changed
    // by then.
    return bool(in);
}

}  // namespace

bool djpeg(const std::vector<uint8_t>& jpeg, int denom, bool grayscale, Pixels& out) {
    if (std::system("command -v djpeg >/dev/null 2>&1") != 0) return false;
    char dir[] = "/tmp/qzjpegXXXXXX";
    if (mkdtemp(dir) == nullptr) return false;
    const std::string in = std::string(dir) + "/in.jpg";
    const std::string pnm = std::string(dir) + "/out.pnm";
    // The temporary stream closes at the end of this statement, so the data is on file before
    // djpeg opens it.
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    const std::string cmd = "djpeg -dct fast -scale 1/" + std::to_string(denom) +
                            (grayscale ? " -grayscale" : "") + " -pnm -outfile " + pnm + " " + in +
                            " 2>/dev/null";
    const bool ok = std::system(cmd.c_str()) == 0 && readPnm(pnm, out);
    std::remove(in.c_str());
    std::remove(pnm.c_str());
    // `rmdir` removes only an empty folder, so both files go first.
    rmdir(dir);
    return ok;
}

namespace {

// A scratch folder removed with everything in it when the object goes.
struct ScratchDir {
    char path[32] = "/tmp/qzimgXXXXXX";
    // `mkdtemp` replaces the X's in `path` itself, so `path` must stay declared before `ok`.
    bool ok = mkdtemp(path) != nullptr;
    std::string file(const char* name) const { return std::string(path) + "/" + name; }
    ~ScratchDir() {
        if (ok) std::system(("rm -rf " + std::string(path)).c_str());
    }
};

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

bool readFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

// `options` goes into the shell command as it stands, and the shell splits it into words. Success
// takes both an exit status of 0 and a readable output file.
bool jxrEncodePnm(const std::vector<uint8_t>& pnm, bool gray, const std::string& options,
                  std::vector<uint8_t>& out) {
    ScratchDir dir;
    const std::string in = dir.file(gray ? "in.pgm" : "in.ppm");
    const std::string jxr = dir.file("out.jxr");
    if (!dir.ok || !writeFile(in, pnm)) return false;
    const std::string cmd =
        "JxrEncApp -i " + in + " -o " + jxr + " " + options + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0 && readFile(jxr, out);
}

bool jxrEncode(const Pixels& pixels, const std::string& options, std::vector<uint8_t>& out) {
    // A 4×2 RGB image becomes "P6", "4 2" and "255" on lines of their own, followed by 24 raw
    // bytes.
    const std::string header = std::string(pixels.channels == 1 ? "P5" : "P6") + "\n" +
                               std::to_string(pixels.width) + " " + std::to_string(pixels.height) +
                               "\n255\n";
    std::vector<uint8_t> pnm(header.begin(), header.end());
    pnm.insert(pnm.end(), pixels.data.begin(), pixels.data.end());
    return jxrEncodePnm(pnm, pixels.channels == 1,
                        std::string("-c ") + (pixels.channels == 1 ? "2 " : "9 ") + options, out);
}

bool jxrDecodeReference(const std::vector<uint8_t>& jxr, bool gray, Pixels& out) {
    ScratchDir dir;
    const std::string in = dir.file("in.jxr");
    const std::string pnm = dir.file("out.pnm");
    if (!dir.ok || !writeFile(in, jxr)) return false;
    const std::string cmd =
        "JxrDecApp -i " + in + " -o " + pnm + " -c " + (gray ? "2" : "9") + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0 && readPnm(pnm, out);
}

// False also covers a scratch file that could not be written, so it does not prove that the
// decoder ran.
bool jxrReferenceCrashesOrHangs(const std::vector<uint8_t>& jxr) {
    ScratchDir dir;
    const std::string in = dir.file("in.jxr");
    if (!dir.ok || !writeFile(in, jxr)) return false;
    // timeout answers 124 when the time ran out and 128 plus the signal that ended the program.
    const std::string cmd = "timeout -s KILL 5 JxrDecApp -i " + in + " -o " + dir.file("out.pnm") +
                            " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    // A decoder that refuses the file with exit code 1 gives false; one ended by signal 11 gives
    // 139 and so true.
    return WIFEXITED(status) && WEXITSTATUS(status) >= 124;
}

}  // namespace qztest
