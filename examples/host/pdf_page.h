// The renderer's road for a PDF: its first page drawn through the PDF engine into a PNG.
#pragma once

namespace example {

// Opens the PDF file, draws its first page in grey at 150 dpi and writes it as a PNG. 0 on
// success; a machine without the PDF engine reports it missing.
int renderPdfFirstPage(char const* pdfPath, char const* pngPath);

}  // namespace example
