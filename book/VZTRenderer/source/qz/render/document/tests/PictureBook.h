// A small book written as text beside a PNG made here: a paragraph, a picture of the PNG and
// a vector graphic, opened through the session as a document with a renderer and a canvas.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "qz/fonts/FontSetup.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/settings/RenderSettings.h"
#include "qz/render/session/Session.h"
#include "qz/base/SessionResult.h"
#include "storage/BookFactory.h"

namespace qz::testing {

class PictureBook {
  public:
    static constexpr int kParagraphId = 100;
    static constexpr int kPictureId = 101;
    static constexpr int kPictureWidth = 240;
    static constexpr int kPictureHeight = 160;

    ~PictureBook() { close(); }

    // A file copied into the book's folder: the file and its name there.
    struct BookFile {
        std::string source;
        std::string name;
    };

    // Writes the book and its picture into a fresh folder and opens it for pages of the size;
    // another book's text may stand in for the picture book's, with files of its own beside it.
    void open(int width, int height, const std::string& bookText = text(),
              const std::vector<BookFile>& files = {}) {
        char pattern[] = "/tmp/picturebookXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        writePicture(dir_ + "/pic.png");
        for (const BookFile& file : files) {
            const std::filesystem::path to = std::filesystem::path(dir_) / file.name;
            std::filesystem::create_directories(to.parent_path());
            std::filesystem::copy_file(file.source, to);
        }
        std::ofstream(dir_ + "/book.txt", std::ios::binary) << bookText;
        ASSERT_EQ(Session::initialize(SessionSettings()), SessionResult::Success);
        sessionOpen_ = true;
#ifdef QZ_DEVICE_FONT_DIR
        fontaccess::FontSetup::addFontDir(QZ_DEVICE_FONT_DIR);
        fontaccess::FontSetup::updateFontCache();
        fontaccess::FontSetup::setDefaultFont(fontaccess::FamilyName(9));
#endif
        std::shared_ptr<qzsdk::IDigitalBook> book;
        ASSERT_EQ(qzsdk::BookFactory::getBook((dir_ + "/book.txt").c_str(), book), 0);
        ASSERT_EQ(Session::openDocument(book, &document_), SessionResult::Success);
        LayoutSettings layout;
        layout.pageWidth.assign(width);
        layout.pageHeight.assign(height);
        layout.dpi = 167;
        DocumentRender* made = nullptr;
        ASSERT_EQ(
            document_->createDocumentRender(layout, RenderSettings(), ExperienceSettings(), &made),
            SessionResult::Success);
        renderer_ = dynamic_cast<DocRenderImpl*>(made);
        ASSERT_NE(renderer_, nullptr);
        ASSERT_TRUE(renderer_->ensureCanvas(kBufferRGB24, width, height));
        ASSERT_TRUE(renderer_->goToFirstPage());
    }

    void close() {
        if (document_ != nullptr) {
            if (renderer_ != nullptr) document_->destroyDocumentRender(renderer_);
            document_->release();
        }
        renderer_ = nullptr;
        document_ = nullptr;
        if (sessionOpen_) Session::terminate();
        sessionOpen_ = false;
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
        dir_.clear();
    }

    DocRenderImpl& renderer() {
        return *renderer_;
    }

    // The opening of a book of one section whose story s1, laid into container 10, begins with
    // the items given (the storyline is left open after them).
    static std::string openingOfOneStory(const std::string& firstItems) {
        return "QuorinDigitalBook\n"
               "document_data::{max_id: 900000, reading_orders: [{reading_order_name: default, "
               "sections: [c1]}]}\n"
               "section::{section_name: c1, page_templates: [{id: 10, type: container, "
               "story_name: s1}]}\n"
               "storyline::{story_name: s1, content_list: [" +
               firstItems;
    }

    static std::string text() {
        const std::string words = "A picture of four bands follows.";
        std::string out =
            openingOfOneStory("{id: 100, type: text, content: \"" + words + "\"}") +
            ", {id: 101, type: image, resource_name: pic1, margin_left: {value: 30, unit: "
            "px}, width: {value: 120, unit: px}}]}\n"
            "external_resource::{resource_name: pic1, location: \"pic.png\", format: png, "
            "mime: \"image/png\", resource_width: 240, resource_height: 160}\n"
            "position_map::[{section_name: c1, contains: [10, 100, 101]}]\n"
            "position_id_map::[[0, 10], [1, 100], [" +
            std::to_string(1 + words.size()) + ", 101], [" + std::to_string(2 + words.size()) +
            ", 99999]]\n";
        return out;
    }

  private:
    // Four coloured bands, so that a picture drawn at another scale shows where it was cut.
    static void writePicture(const std::string& path) {
        cairo_surface_t* surface =
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, kPictureWidth, kPictureHeight);
        cairo_t* cr = cairo_create(surface);
        const double colours[4][3] = {
            {0.8, 0.1, 0.1}, {0.1, 0.6, 0.1}, {0.1, 0.2, 0.8}, {0.9, 0.7, 0.1}};
        for (int band = 0; band < 4; ++band) {
            cairo_set_source_rgb(cr, colours[band][0], colours[band][1], colours[band][2]);
            cairo_rectangle(cr, band * kPictureWidth / 4.0, 0, kPictureWidth / 4.0, kPictureHeight);
            cairo_fill(cr);
        }
        cairo_destroy(cr);
        cairo_surface_write_to_png(surface, path.c_str());
        cairo_surface_destroy(surface);
    }

    std::string dir_;
    bool sessionOpen_ = false;
    IDocument* document_ = nullptr;
    DocRenderImpl* renderer_ = nullptr;
};

}  // namespace qz::testing
