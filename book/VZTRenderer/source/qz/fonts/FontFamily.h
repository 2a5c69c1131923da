// The faces registered under one family name, kept per document: document 0 holds the faces
// every document may use, any other key the faces that came with one open document.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "qz/fonts/FontTraits.h"
#include "qz/fonts/BuiltinFontConfig.h"

namespace qz::fontaccess {

struct FaceKeyHash {
    size_t operator()(const FontTraits& t) const { return faceKeyHash(t); }
};
struct FaceKeyEqual {
    bool operator()(const FontTraits& a, const FontTraits& b) const { return sameFaceKey(a, b); }
};

class FontFamily {
  public:
    explicit FontFamily(const std::string& name);

    const std::string& getName() const { return name_; }
    FontGeneric generic() const { return generic_; }

    // The face now registered under the traits' face key: the first registration wins.
    std::shared_ptr<IFont> addFace(FontTraits traits, std::shared_ptr<IFont> face,
                                   DocumentKey documentId);
    FontMatch findExactFace(const FontTraits& requested, DocumentKey documentId);
    FontMatch findNearestFace(const FontTraits& requested, DocumentKey documentId);
    // Exact face of the document, exact face of document 0, then the nearest face.
    FontMatch findFace(const FontTraits& requested, DocumentKey documentId);
    // Makes the configured file's face through the font factory and adds it.
    std::shared_ptr<IFont> addFaceFromFile(const FontFileEntry& face,
                                           const FontTraits& requestTraits,
                                           const FontTraits& faceTraits, DocumentKey documentId);
    std::shared_ptr<IFont> addFaceFromFile(const FontFileEntry& face, const FontTraits& traits,
                                           DocumentKey documentId);
    void removeDocument(DocumentKey documentId);
    // One line per face: "0x<document> : [<family>, <PostScript name>] <path>".
    void listFaces(std::list<std::string>& lines);
    // Whether the document has a face under the traits' face key.
    bool hasFace(const FontTraits& traits, DocumentKey documentId);

  private:
    using FaceTable =
        std::unordered_map<FontTraits, std::shared_ptr<IFont>, FaceKeyHash, FaceKeyEqual>;

    std::mutex lock_;
    std::string name_;
    FontGeneric generic_;
    std::unordered_map<DocumentKey, FaceTable> faces_;
};

// "serif" 0; "sans-serif", "sans", "sans serif" 1; "monospace", "mono" 2; else 3.
FontGeneric familyGenericOfName(const std::string& name);
// The nearest FontWeight to a CSS weight; above 999 ultraheavy; the lighter one on a tie.
FontWeight familyNearestWeight(int cssWeight);

}  // namespace qz::fontaccess
