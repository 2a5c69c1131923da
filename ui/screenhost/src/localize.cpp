// Regenerating the low-level screen images for the current language: modules with a localizer
// draw their screens, each image is written as compressed raw gray, defaults fill the gaps, and
// the new set replaces the old one in one rename.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <glib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <string>
#include <vector>

#include <devcaps.h>
#include <testroot.h>

#include "shaltor.h"
#include "shaltor_log.h"

namespace {

const char kModulesPath[] = "/usr/lib/shaltor";
const char kBaseDir[] = "/var/local/shaltor/low_level_screens";
const char kImagesDir[] = "/var/local/shaltor/low_level_screens/images";
const char kBackupDir[] = "/var/local/shaltor/low_level_screens/images_bak";
const char kFallbackDir[] = "/opt/quorin/low_level_screens";
const char kTempPrefix[] = "tmp_";

void forgetModules(ShaltorLocalizer* loc) {
    while (ShaltorLocalizerModule* m = loc->modules) {
        loc->modules = m->next;
        if (m->library) dlclose(m->library);
        free(m->name);
        free(m);
    }
    while (ShaltorGeneratedFile* f = loc->generated) {
        loc->generated = f->next;
        free(f->name);
        free(f);
    }
}

bool generatedHasBase(const ShaltorLocalizer* loc, const std::string& base) {
    for (const ShaltorGeneratedFile* f = loc->generated; f; f = f->next) {
        std::string name(f->name);
        if (name.substr(0, name.find('.')) == base) return true;
    }
    return false;
}

void destroyContext(cairo_t* cr) {
    if (!cr) return;
    cairo_surface_t* target = cairo_surface_reference(cairo_get_target(cr));
    cairo_destroy(cr);
    cairo_surface_destroy(target);
}

// Writes the gray bytes of the surface, compressed, to a new file of mode 0600 in the working
// directory (which is 0700); an existing file of the name is never overwritten.
int writeCompressed(const std::string& path, const std::vector<unsigned char>& raw) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        sh_error("convert_write_surface:FOPEN_FAILED::");
        return 5;
    }
    gzFile gz = gzdopen(fd, "wb");
    if (!gz) {
        close(fd);
        unlink(path.c_str());
        return 5;
    }
    size_t done = 0;
    while (done < raw.size()) {
        unsigned chunk = static_cast<unsigned>(std::min<size_t>(raw.size() - done, 1u << 20));
        int n = gzwrite(gz, raw.data() + done, chunk);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    int closed = gzclose(gz);
    if (done != raw.size() || closed != Z_OK) {
        sh_error("convert_write_surface:FWRITE_FAILED:bufsize=%d,written=%d:",
                 static_cast<int>(raw.size()), static_cast<int>(done));
        unlink(path.c_str());
        return 5;
    }
    return 0;
}

int convertAndWrite(ShaltorLocalizer* loc, cairo_t* cr, const std::string& path) {
    cairo_surface_t* surface = cairo_get_target(cr);
    cairo_surface_flush(surface);
    int width = cairo_image_surface_get_width(surface);
    int height = cairo_image_surface_get_height(surface);
    int stride = loc->stride;
    if (stride < width || height <= 0) return SH_BAD_ARGS("(stride >= width)");
    std::vector<unsigned char> raw;
    try {
        raw.assign(static_cast<size_t>(stride) * height, 0);
    } catch (const std::bad_alloc&) {
        sh_error("convert_write_surface:CALLOC_FAILED::");
        return 12;
    }
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int inStride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            // The lowest-addressed byte of the 32-bit pixel.
            raw[static_cast<size_t>(y) * stride + x] =
                data[static_cast<size_t>(y) * inStride + static_cast<size_t>(x) * 4];
    sh_debug("convert_write_surface:debug_image_data:width=%d,height=%d:", width, height);
    return writeCompressed(path, raw);
}

}  // namespace

extern "C" {

int shaltor_localizer_image_start(ShaltorLocalizer* localizer, cairo_t** context) {
    SH_REQUIRE(localizer != NULL);
    SH_REQUIRE(context != NULL);
    *context = nullptr;
    cairo_surface_t* s = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, shaltor_image_screenwidth(), shaltor_image_screenheight());
    cairo_status_t st = cairo_surface_status(s);
    if (st != CAIRO_STATUS_SUCCESS) {
        sh_error("%s:CAIRO_FAILED:sts=%d:%s", __func__, st, cairo_status_to_string(st));
        cairo_surface_destroy(s);
        return 22;
    }
    cairo_t* cr = cairo_create(s);
    cairo_surface_destroy(s);  // the context holds it
    st = cairo_status(cr);
    if (st != CAIRO_STATUS_SUCCESS) {
        sh_error("%s:CAIRO_FAILED:sts=%d:%s", __func__, st, cairo_status_to_string(st));
        cairo_destroy(cr);
        return 22;
    }
    *context = cr;
    return 0;
}

int shaltor_localizer_image_bail(ShaltorLocalizer*, cairo_t* context) {
    destroyContext(context);
    return 0;
}

int shaltor_localizer_image_end(ShaltorLocalizer* localizer, cairo_t* context, const char* name) {
    if (!localizer || !context || !name || !*name || strchr(name, '/') || strcmp(name, "..") == 0) {
        destroyContext(context);
        return SH_BAD_ARGS("(localizer != NULL) && (cr != NULL) && (image name)");
    }
    std::string file = std::string(name) + "." + "raw.gz";
    std::string path = std::string(localizer->output_dir) + "/" + file;
    int err = convertAndWrite(localizer, context, path);
    if (err == 0) {
        auto* f = static_cast<ShaltorGeneratedFile*>(calloc(1, sizeof(ShaltorGeneratedFile)));
        if (!f || !(f->name = strdup(file.c_str()))) {
            free(f);
            err = 12;
        } else {
            f->next = localizer->generated;
            localizer->generated = f;
        }
    }
    if (err) sh_error("localizer_image_end:CONVERT_WRITE_FAILED:err=%d:%s", err, strerror(err));
    destroyContext(context);
    return err;
}

int shaltor_localize_remove_temp_dir_cb(const char*, const char* name, const char* path,
                                        const struct dirent*, void*) {
    if (strncmp(name, kTempPrefix, strlen(kTempPrefix)) != 0) return 0;
    int err = shaltor_file_utils_remove_recursive(path);
    if (err)
        sh_error("cleanup_create_dir_callback:RECURSIVE_REMOVE_FAILED:err=%d,dir=%s:%s", err, path,
                 strerror(err));
    return err;
}

int shaltor_localize_cleanup_create_temp_dir(ShaltorLocalizer* localizer) {
    SH_REQUIRE(localizer != NULL);
    std::string base = qzDevicePath(kBaseDir);
    if (g_mkdir_with_parents(base.c_str(), 0700) != 0) {
        int err = errno;
        sh_error("cleanup_create_dir:MKBASE_DIR:err=%d,dir=%s:%s", err, base.c_str(),
                 strerror(err));
        return 5;
    }
    int err =
        shaltor_file_utils_readdir_loop(base.c_str(), shaltor_localize_remove_temp_dir_cb, nullptr);
    if (err) {
        sh_error("cleanup_create_dir:CLEANUP_CALLBACK:err=%d:%s", err, strerror(err));
        return err;
    }
    char templ[4096];
    snprintf(templ, sizeof templ, "%s/%sXXXXXX", base.c_str(), kTempPrefix);
    if (!mkdtemp(templ)) {
        err = errno;
        sh_error("cleanup_create_dir:MKCREATE_DIR:err=%d,template=%s:%s", err, templ,
                 strerror(err));
        return err;
    }
    free(localizer->output_dir);
    localizer->output_dir = strdup(templ);
    return localizer->output_dir ? 0 : 12;
}

int shaltor_localize_load_modules_cb(const char*, const char* name, const char* path,
                                     const struct dirent*, void* data) {
    auto* loc = static_cast<ShaltorLocalizer*>(data);
    const char* dot = strchr(name, '.');
    if (!dot) {
        sh_debug("localize_load_modules:FILENAME_INVALID:filename=%s:file does not have extension",
                 name);
        return 0;
    }
    if (strcasecmp(dot + 1, "so") != 0) {
        sh_debug(
            "localize_load_modules:FILENAME_INVALID:filename=%s:file does not have a shared "
            "object extention",
            name);
        return 0;
    }
    void* library = dlopen(path, RTLD_LAZY);
    if (!library) {
        sh_error("localize_load_modules:DLOPEN:module=%s:", name);
        return 22;
    }
    void* symbol = nullptr;
    if (shaltor_loader_get_symbol(library, &symbol, "localizerCallback", 0) != 0) {
        sh_debug("localize_load_modules:NO_LOCALIZER_SYMBOLS:filename=%s:", name);
        dlclose(library);
        return 0;
    }
    auto* m = static_cast<ShaltorLocalizerModule*>(calloc(1, sizeof(ShaltorLocalizerModule)));
    if (!m || !(m->name = strndup(name, static_cast<size_t>(dot - name)))) {
        free(m);
        dlclose(library);
        return 12;
    }
    m->library = library;
    m->callback = reinterpret_cast<ShaltorLocalizerFunc>(symbol);
    ShaltorLocalizerModule** tail = &loc->modules;
    while (*tail) tail = &(*tail)->next;
    *tail = m;
    return 0;
}

int shaltor_localize_load_modules(ShaltorLocalizer* localizer, const char* directory) {
    SH_REQUIRE(localizer != NULL);
    SH_REQUIRE(directory != NULL);
    return shaltor_file_utils_readdir_loop(directory, shaltor_localize_load_modules_cb, localizer);
}

int shaltor_localize_symlink_fallbacks_cb(const char*, const char* name, const char* path,
                                          const struct dirent*, void* data) {
    auto* loc = static_cast<ShaltorLocalizer*>(data);
    std::string base(name);
    base = base.substr(0, base.find('.'));
    if (generatedHasBase(loc, base)) {
        sh_debug("localize_symlink_fallback:LOCALIZED_IMAGE_EXISTS:file=%s:skipping", name);
        return 0;
    }
    std::string link = std::string(loc->output_dir) + "/" + name;
    if (symlink(path, link.c_str()) != 0) {
        int err = errno;
        sh_error("localize_symlink_fallback:SYMLINK_FAILED:err=%d,from=%s,to=%s:%s", err, path,
                 link.c_str(), strerror(err));
        return err;
    }
    return 0;
}

int shaltor_localize_symlink_fallbacks(ShaltorLocalizer* localizer, const char* directory) {
    SH_REQUIRE(localizer != NULL);
    SH_REQUIRE(directory != NULL);
    struct stat st;
    if (stat(directory, &st) != 0) {
        int err = errno;
        sh_error("symlink_fallback_defaults:FALLBACK_DIR_STAT_FAILED:err=%d:%s", err,
                 strerror(err));
        return err;
    }
    if (!S_ISDIR(st.st_mode)) {
        sh_error("symlink_fallback_defaults:FALLBACK_DIR_IS_NOT_DIR:dir=%s:", directory);
        return 2;
    }
    int err = shaltor_file_utils_readdir_loop(directory, shaltor_localize_symlink_fallbacks_cb,
                                              localizer);
    if (err) {
        sh_error("symlink_fallback_defaults:FAILED:err=%d:%s", err, strerror(err));
        return err;
    }
    sync();
    return 0;
}

int shaltor_localize_low_level_images(const char*) {
    int err = devcap_initialize();
    if (err) {
        sh_error("localize_low_level_images:DEVCAP_INITIALIZE:err=%d:", err);
        return err;
    }
    int status = 0;
    int stride = devcap_get_int("framebuffer", "stride", &status);
    if (status != 0) {
        sh_error("localize_low_level_images:DEVCAP_GET_INT:err=%d:", status);
        return status;
    }
    ShaltorLocalizer loc{};
    loc.stride = stride;
    err = shaltor_localize_cleanup_create_temp_dir(&loc);
    if (err) {
        sh_error("localize_low_level_images:CLEANUP_CREATE_TEMP_DIR:err=%d:%s", err, strerror(err));
    } else if ((err = shaltor_localize_load_modules(&loc, qzDevicePath(kModulesPath).c_str()))) {
        sh_error("localize_low_level_images:LOAD_LOCALIZE_MODULES:err=%d:%s", err, strerror(err));
    } else {
        for (ShaltorLocalizerModule* m = loc.modules; m && !err; m = m->next) {
            sh_debug("localize_low_level_images:GENERATE_BEGIN:module=%s:", m->name);
            err = m->callback(&loc);
            sh_debug("localize_low_level_images:GENERATE_END:module=%s:", m->name);
            if (err)
                sh_error("localize_low_level_images:GENERATE_LOCALIZED_FILES:err=%d,module=%s:%s",
                         err, m->name, strerror(err));
        }
        if (!err &&
            (err = shaltor_localize_symlink_fallbacks(&loc, qzDevicePath(kFallbackDir).c_str())))
            sh_error("localize_low_level_images:SYMLINK_FALLBACKS_FAILED:err=%d:%s", err,
                     strerror(err));
        if (!err && (err = shaltor_file_utils_replace_dir(qzDevicePath(kImagesDir).c_str(),
                                                          qzDevicePath(kBackupDir).c_str(),
                                                          loc.output_dir)))
            sh_error("localize_low_level_images:REPOSITION_FAILED:err=%d:%s", err, strerror(err));
    }
    forgetModules(&loc);
    free(loc.output_dir);
    return err;
}

}  // extern "C"
