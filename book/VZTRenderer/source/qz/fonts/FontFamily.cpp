// The faces registered under one family name, kept per document: document 0 holds the faces
// every document may use, any other key the faces that came with one open document.
#include "qz/fonts/FontFamily.h"

#include <climits>
#include <cstdio>

#include "qz/fonts/Font.h"
#include "qz/fonts/FontSetup.h"
#include "qz/fonts/FontTraitNames.h"

namespace qz::fontaccess {

FontFamily::FontFamily(const std::string& name) : name_(name), generic_(kGenericNone) {
    const auto& mono = monospaceFamilies();
    const auto it = mono.find(name);
    if (it != mono.end()) generic_ = FontGeneric(it->second);
}

std::shared_ptr<IFont> FontFamily::addFace(FontTraits traits, std::shared_ptr<IFont> face,
                                           DocumentKey documentId) {
    if (!face) return face;
    if (traits.generic == kGenericNone && generic_ != kGenericNone) {
        traits.generic = generic_;
        face->getTraits().generic = generic_;
    }
    std::lock_guard lock(lock_);
    FaceTable& table = faces_[documentId];
    const auto [it, inserted] = table.emplace(traits, face);
    if (!inserted) {
        if (!it->second) {
            it->second = face;
        }
        return it->second;
    }
    return face;
}

bool FontFamily::hasFace(const FontTraits& traits, DocumentKey documentId) {
    std::lock_guard lock(lock_);
    const auto table = faces_.find(documentId);
    if (table == faces_.end()) return false;
    const auto it = table->second.find(traits);
    return it != table->second.end() && it->second;
}

FontMatch FontFamily::findExactFace(const FontTraits& requested, DocumentKey documentId) {
    std::lock_guard lock(lock_);
    const auto table = faces_.find(documentId);
    if (table == faces_.end()) return {};
    const auto it = table->second.find(requested);
    if (it == table->second.end() || !it->second) return {};
    return FontMatch(it->second, requested, name_, documentId);
}

FontMatch FontFamily::findNearestFace(const FontTraits& requested, DocumentKey documentId) {
    int bestDistance = INT_MAX;
    FontTraits bestTraits(kWeightNormal, kSlantNormal, kStretchNormal, kGenericNone);
    DocumentKey bestDocument = documentId;
    std::shared_ptr<IFont> best;
    auto scan = [&](DocumentKey doc) {
        std::lock_guard lock(lock_);
        const auto table = faces_.find(doc);
        if (table == faces_.end()) return;
        for (const auto& [key, face] : table->second) {
            if (!face) continue;
            const FontTraits& own = face->getTraits();
            const int d = traitDistance(own, requested);
            if (d < bestDistance) {
                bestDistance = d;
                bestTraits = own;
                bestDocument = doc;
                best = face;
            }
        }
    };
    scan(documentId);
    if (documentId != 0) scan(0);
    return FontMatch(best, bestTraits, name_, bestDocument);
}

FontMatch FontFamily::findFace(const FontTraits& requested, DocumentKey documentId) {
    FontMatch m = findExactFace(requested, documentId);
    if (m.found()) return m;
    if (documentId != 0) {
        m = findExactFace(requested, 0);
        if (m.found()) return m;
    }
    m = findNearestFace(requested, documentId);
    if (m.found()) return m;
    return {};
}

std::shared_ptr<IFont> FontFamily::addFaceFromFile(const FontFileEntry& face,
                                                   const FontTraits& requestTraits,
                                                   const FontTraits& faceTraits,
                                                   DocumentKey documentId) {
    const auto factory = FontSetup::getFactory();
    if (!factory) return nullptr;
    if (auto font = factory->createFont(name_, faceTraits, face.fileName)) {
        return addFace(faceTraits, std::move(font), documentId);
    }
    if (auto font = factory->createPlatformFont(name_, requestTraits, face.fileName, true)) {
        font->getTraits() = faceTraits;
        return addFace(faceTraits, std::move(font), documentId);
    }
    return nullptr;
}

std::shared_ptr<IFont> FontFamily::addFaceFromFile(const FontFileEntry& face,
                                                   const FontTraits& traits,
                                                   DocumentKey documentId) {
    return addFaceFromFile(face, traits, traits, documentId);
}

void FontFamily::removeDocument(DocumentKey documentId) {
    FaceTable released;
    {
        std::lock_guard lock(lock_);
        const auto it = faces_.find(documentId);
        if (it == faces_.end()) return;
        released.swap(it->second);
        faces_.erase(it);
    }
    // The faces go here, outside the lock.
}

void FontFamily::listFaces(std::list<std::string>& lines) {
    std::lock_guard lock(lock_);
    for (const auto& [doc, table] : faces_) {
        for (const auto& [key, face] : table) {
            if (!face) continue;
            char id[2 + 2 * sizeof(DocumentKey) + 1];
            std::snprintf(id, sizeof id, "0x%llx", static_cast<unsigned long long>(doc));
            const char* family = face->getFamilyName().cstring();
            lines.push_back(std::string(id) + " : [" + (family ? family : "") + ", " +
                            face->getPostScriptName() + "] " + face->getPath());
        }
    }
}

FontGeneric familyGenericOfName(const std::string& name) {
    if (name == "serif") return kGenericSerif;
    if (name == "sans-serif" || name == "sans" || name == "sans serif") return kGenericSansSerif;
    if (name == "monospace" || name == "mono") return kGenericMonospace;
    return kGenericNone;
}

FontWeight familyNearestWeight(int cssWeight) {
    if (cssWeight > 999) return kWeightUltraHeavy;
    FontWeight best = kWeightNormal;
    int bestDistance = INT_MAX;
    for (const auto& [weight, css] : familyFontWeightCssValues()) {
        const int d = css > cssWeight ? css - cssWeight : cssWeight - css;
        // Ascending order: the lighter weight keeps a tie.
        if (d < bestDistance) {
            bestDistance = d;
            best = FontWeight(weight);
        }
    }
    return best;
}

}  // namespace qz::fontaccess
