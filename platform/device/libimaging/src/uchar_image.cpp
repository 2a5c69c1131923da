// The gray image type and its accessors.
#include <stdlib.h>
#include <string.h>

#include "imaging.h"
#include "imaging_internal.h"

extern "C" {

UCharImage* UCharImageNew(int width, int height) {
    if (width <= 0 || height <= 0 || int64_t{width} * height > imaging::kMaxDecodedPixels * 4)
        return nullptr;
    auto* image = static_cast<UCharImage*>(calloc(1, sizeof(UCharImage)));
    if (!image) return nullptr;
    image->data = static_cast<unsigned char*>(calloc(static_cast<size_t>(width) * height, 1));
    if (!image->data) {
        free(image);
        return nullptr;
    }
    image->width = width;
    image->height = height;
    image->stride = width;
    return image;
}

void UCharImageFree(UCharImage** image) {
    if (!image || !*image) return;
    free((*image)->data);
    free(*image);
    *image = nullptr;
}

int UCharImageIsValid(const UCharImage* image) {
    return image && image->width >= 1 && image->height >= 1 && image->data ? 1 : 0;
}

void UCharImageCopy(const UCharImage* source, UCharImage* destination) {
    if (!UCharImageIsValid(source) || !UCharImageIsValid(destination)) return;
    if (source->width != destination->width || source->height != destination->height) return;
    memcpy(destination->data, source->data, static_cast<size_t>(source->stride) * source->height);
}

unsigned char* UCharImageGetPixel(const UCharImage* image, int x, int y) {
    if (!UCharImageIsValid(image) || x < 0 || y < 0 || x >= image->width || y >= image->height)
        return nullptr;
    return image->data + int64_t{y} * image->stride + x;
}

int UCharImageSetPixel(UCharImage* image, int x, int y, unsigned char value) {
    if (!UCharImageIsValid(image)) return 1;
    if (unsigned char* p = UCharImageGetPixel(image, x, y)) *p = value;
    return 0;
}

unsigned char* UCharImageGetRow(const UCharImage* image, int row) {
    if (!UCharImageIsValid(image) || row < 0 || row >= image->height) return nullptr;
    return image->data + int64_t{row} * image->stride;
}

unsigned char* UCharImageGetRow4bit(const UCharImage* image, int row) {
    if (!UCharImageIsValid(image) || row < 0 || row >= image->height) return nullptr;
    return image->data + int64_t{row} * image->stride / 2;
}

}  // extern "C"
