// Parses arbitrary bytes as an SSML text (wrapped when it does not start like a document), then
// decodes the references of every text node and trims at the marks the root names.
#include <cstddef>
#include <cstdint>

#include "ssml_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ssml_document* d = ssml_document_new();
    positioned_text* t = ptext_new(0, reinterpret_cast<const char*>(data), size);
    if (ssml_parse(d, t, 0, 1) == 0 && d->tree && d->tree->root) {
        for (ssml_node* n = node_next_text(d->tree->root); n; n = node_next_text(n)) {
            n->stage = 1;
            ssml_text_decode(d, n);
        }
        ssml_node* root = d->tree->root;
        if (const char* m = node_attr_get(root, "startmark"))
            if (ssml_node* mark = ssml_find_mark(root, m)) node_free_preceding(mark);
        (void)node_serialize(root);
    }
    ptext_free(t);
    ssml_document_free(d);
    return 0;
}
