/* The extractor plug-in for files that no richer extractor handles. */
#ifndef GENERICEXTRACT_H
#define GENERICEXTRACT_H

#include <scanclient.h>

#ifdef __cplusplus
extern "C" {
#endif

int load_file_extractor(scanner_extract_fn* extract, void** userData);
int extract_file(const scanner_event* event, void* userData);
int update_ccat_entry_with_size_mtime_thumb(const char* uuid, const char* location,
                                            double diskUsage, double modificationTime,
                                            const char* thumbnail);
/* The MIME type of a file by its name (a constant text). */
const char* mime_type_for_path(const char* path);

#ifdef __cplusplus
}
#endif

#endif /* GENERICEXTRACT_H */
