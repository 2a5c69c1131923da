// The renderer's PDF documents and pages over the PDF engine's documents and renderable pages.
#pragma once

#include <boost/shared_ptr.hpp>
#include <memory>
#include <mutex>

#include "qz/pdf/PDFDoc.h"

namespace PruvetPDF {
class Document;
class RenderablePage;
}  // namespace PruvetPDF

namespace qz {

class PruvetPDFDoc : public PDFDoc {
  public:
    // Opens the PDF over the stream through a page cache of 128 pages of 8192 bytes.
    explicit PruvetPDFDoc(std::shared_ptr<qzio::__ISimpleIStream> stream);
    ~PruvetPDFDoc() override;

    int getPageCount() override;
    std::shared_ptr<PDFPage> getPage(unsigned index, std::shared_ptr<PDFDoc> self) override;
    bool hasPages() override;

    // The engine's caches are freed before every 21st page load of a document.
    static constexpr int kLoadsBetweenCacheReleases = 20;

  private:
    void countLoad();

    std::unique_ptr<PruvetPDF::Document> document_;
    int loadsSinceRelease_ = 0;
    // Guards the page slots and the load count: pages are asked for from the renderer's
    // thread and the preloader's.
    std::mutex pagesLock_;
};

class PruvetPDFPage : public PDFPage {
  public:
    // Parses the page and takes its size; engine errors propagate.
    PruvetPDFPage(boost::shared_ptr<PruvetPDF::RenderablePage> page,
                  std::shared_ptr<PDFDoc> document);

    void getSize(float& width, float& height) override;
    std::unique_ptr<__AbstractImage> render(ImageParams params, std::shared_ptr<PDFPage> self,
                                            int imageType, unsigned char* buffer) override;

    // The largest image side a render produces.
    static constexpr int kMaxImageSide = 32767;

  private:
    boost::shared_ptr<PruvetPDF::RenderablePage> page_;
    float width_;
    float height_;
    std::mutex renderLock_;
};

}  // namespace qz
