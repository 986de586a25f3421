#include "e2e/support/pdf_reading.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "support/temp_dir.hpp"

namespace ordavin::e2e {

namespace fs = std::filesystem;

namespace {

std::string quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

// A grey level below this is ink: well under white, so the noise of a JPEG picture of a white
// page stays out.
constexpr unsigned char ink_below = 224;

// The share of ink in a binary grey map (P5) as pdftoppm writes it: "P5", width, height and
// the largest value (255) separated by white space, one more white space, then a byte a pixel.
double ink_share(const std::string& map, const fs::path& file) {
  std::istringstream head(map);
  std::string magic;
  std::size_t width = 0;
  std::size_t height = 0;
  int largest = 0;
  head >> magic >> width >> height >> largest;
  const std::size_t pixels = width * height;
  if (magic != "P5" || largest != 255 || pixels == 0 || !head) {
    throw std::runtime_error("not a grey map of pdftoppm: " + file.string());
  }
  const auto start = static_cast<std::size_t>(head.tellg()) + 1;
  if (map.size() < start + pixels) {
    throw std::runtime_error("grey map cut short: " + file.string());
  }
  const auto ink =
      std::count_if(map.begin() + static_cast<std::ptrdiff_t>(start), map.end(),
                    [](char pixel) { return static_cast<unsigned char>(pixel) < ink_below; });
  return static_cast<double>(ink) / static_cast<double>(pixels);
}

}  // namespace

std::string command_output(const std::string& command) {
  const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) {
    throw std::runtime_error("cannot run " + command);
  }
  std::string out;
  char chunk[4096];
  while (const std::size_t read = std::fread(chunk, 1, sizeof chunk, pipe.get())) {
    out.append(chunk, read);
  }
  return out;
}

std::vector<PdfPage> pdf_pages(const fs::path& pdf) {
  std::smatch found;
  const std::string info = command_output("pdfinfo " + quoted(pdf));
  if (!std::regex_search(info, found, std::regex(R"(Pages:\s+(\d+))"))) {
    throw std::runtime_error("pdfinfo could not read " + pdf.string() + ":\n" + info);
  }
  std::vector<PdfPage> pages(std::stoul(found[1]));
  std::istringstream sizes(
      command_output("pdfinfo -f 1 -l " + std::to_string(pages.size()) + " " + quoted(pdf)));
  for (std::string line; std::getline(sizes, line);) {
    if (std::regex_match(line, found, std::regex(R"(Page\s+(\d+) size:\s+(.*))"))) {
      pages.at(std::stoul(found[1]) - 1).size = found[2];
    }
  }
  // pdfimages -list: two heading lines, then page, num, type, width, height, color, comp, bpc,
  // enc, ...
  std::istringstream list(command_output("pdfimages -list " + quoted(pdf) + " | tail -n +3"));
  for (std::string line; std::getline(list, line);) {
    std::istringstream fields(line);
    std::size_t page = 0;
    std::string skipped;
    std::string encoding;
    fields >> page;
    for (int column = 0; column < 7; ++column) {
      fields >> skipped;
    }
    fields >> encoding;
    pages.at(page - 1).images.push_back(encoding);
  }
  return pages;
}

void expect_a4_landscape_jpeg_pages(const std::vector<PdfPage>& pages) {
  for (std::size_t index = 0; index < pages.size(); ++index) {
    EXPECT_EQ(pages[index].size, "841.89 x 595.28 pts (A4)") << "page " << index + 1;
    EXPECT_EQ(pages[index].images, std::vector<std::string>{"jpeg"}) << "page " << index + 1;
  }
}

std::vector<double> page_ink(const fs::path& pdf, const fs::path& scratch) {
  fs::create_directories(scratch);
  // 20 dots an inch: a page of 234 x 165 pixels, enough to tell a table from white paper.
  const std::string command =
      "pdftoppm -gray -r 20 " + quoted(pdf) + " " + quoted(scratch / "page") + " 2>&1";
  if (const std::string failure = command_output(command); !failure.empty()) {
    throw std::runtime_error("pdftoppm could not draw " + pdf.string() + ": " + failure);
  }
  // pdftoppm numbers the files with as many digits as the last page has, so their names sort
  // in page order.
  std::vector<fs::path> maps;
  for (const auto& entry : fs::directory_iterator(scratch)) {
    if (entry.path().extension() == ".pgm") {
      maps.push_back(entry.path());
    }
  }
  std::ranges::sort(maps);
  std::vector<double> shares;
  shares.reserve(maps.size());
  for (const fs::path& map : maps) {
    shares.push_back(ink_share(testing::read_file(map), map));
  }
  return shares;
}

}  // namespace ordavin::e2e
