# Every package the build uses, found once for the whole tree, each with its version floor (the
# versions of Debian 12). The imported targets are visible in every folder below the top one.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB 1.2.13 REQUIRED)
find_package(CURL 7.88 REQUIRED)
find_package(SQLite3 3.40 REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
# The compiler's standard library has no std::format yet.
find_package(fmt 9 REQUIRED)
# Asio and Beast, header-only: the accounting server's HTTP layer.
find_package(Boost 1.74 REQUIRED)
find_package(GTest 1.12 REQUIRED)
include(GoogleTest)

pkg_check_modules(BROTLI_DECODER REQUIRED IMPORTED_TARGET libbrotlidec>=1.0.9)
pkg_check_modules(BROTLI_ENCODER REQUIRED IMPORTED_TARGET libbrotlienc>=1.0.9)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib>=0.11)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium>=1.0.18)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0>=3.24)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1>=2.40)

find_program(ORDAVIN_NODE node REQUIRED)
find_program(ORDAVIN_CLANG_FORMAT NAMES clang-format-14 clang-format REQUIRED)
# clang-tidy 19 and its parallel runner, for the clang_tidy test: Debian's default clang-tidy 14
# crashes on the code base's C++23.
find_program(ORDAVIN_CLANG_TIDY clang-tidy-19 REQUIRED)
find_program(ORDAVIN_RUN_CLANG_TIDY run-clang-tidy-19 REQUIRED)
if(ORDAVIN_E2E)
  find_program(ORDAVIN_XVFB_RUN xvfb-run REQUIRED)
endif()
