// The font registry: the process-wide catalogue of font families and their faces, filled
// from the font configuration, scanned font directories, application streams and document
// fonts, and searched by family name and traits.
#pragma once

#include <list>
#include <memory>
#include <string>

#include "qz/fonts/FontTraits.h"

namespace qzio {
class __SimpleIStream_File;
}

namespace qz::fontaccess {

class IFont;
class FontFamily;
class FontStream;

// The numbered families that a host may choose as the default (0 none, 1-61).
enum FamilyName : int {
    kFamilyNone = 0,
    kFamilyQuorinHalden = 1,
    kFamilyLast = 61,
};

// The registry name of a numbered family; "" outside 1-61 (and for 0).
const char* familyNameString(FamilyName name);

struct FontAccess {
    // Makes a face of the file and registers it for the document.
    static std::shared_ptr<IFont> addDocumentFont(const std::string& family,
                                                  const FontTraits& traits, DocumentKey documentId,
                                                  const std::string& path);
    static std::shared_ptr<IFont> addDocumentFontStream(
        const std::string& family, const FontTraits& traits, DocumentKey documentId,
        std::shared_ptr<qzio::__SimpleIStream_File> file);
    // The face now registered under the family, traits and document (an earlier face of the
    // same key wins); empty when font is empty or cannot be opened.
    static std::shared_ptr<IFont> registerFont(std::string family, FontTraits traits,
                                               std::shared_ptr<IFont> font, DocumentKey documentId);
    // Both lower-case name in place and follow one substitute step.
    static std::shared_ptr<FontFamily> getFamily(std::string& name);
    static std::shared_ptr<FontFamily> getOrCreateFamily(std::string& name);
    static FontMatch getFont(std::string name, FontTraits traits, DocumentKey documentId);
    static FontMatch getDefaultFont(FontTraits traits);
    static void removeDocumentFaces(DocumentKey documentId);
    static void listFaces(std::list<std::string>& lines);
};

}  // namespace qz::fontaccess
