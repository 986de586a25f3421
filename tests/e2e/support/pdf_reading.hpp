#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ordavin::e2e {

// What a shell command prints on its standard output; throws when it cannot be run.
std::string command_output(const std::string& command);

struct PdfPage {
  std::string size;                 // as pdfinfo gives it, e.g. "841.89 x 595.28 pts (A4)"
  std::vector<std::string> images;  // the encoding of each picture on the page
};

// Every page of a PDF with its size and its pictures' encodings, as poppler's pdfinfo and
// pdfimages read them; throws when pdfinfo cannot read the file.
std::vector<PdfPage> pdf_pages(const std::filesystem::path& pdf);

// Adds a test failure for every page that is not A4 landscape with exactly one JPEG picture.
void expect_a4_landscape_jpeg_pages(const std::vector<PdfPage>& pages);

// The share (0 to 1) of each page's pixels that are clearly not white, as poppler's pdftoppm
// draws the pages in grey at a low resolution into `scratch`: 0 for a blank page.
std::vector<double> page_ink(const std::filesystem::path& pdf,
                             const std::filesystem::path& scratch);

}  // namespace ordavin::e2e
