#pragma once

#include <string_view>

#include "version.hpp"

// The application's static context: fixed in the build, read-only while the program runs.
namespace ordavin::app {

inline constexpr std::string_view product_name = "Ordavin";
// Reverse-domain identifier; also a component of the application-data folder.
inline constexpr std::string_view identifier = "ru.ordavin.desktop";

inline constexpr std::string_view window_label = "main";
inline constexpr std::string_view window_title = "Ordavin — Учёт отходов";
inline constexpr int window_width = 1400;
inline constexpr int window_height = 900;
inline constexpr int window_min_width = 1100;
inline constexpr int window_min_height = 700;

// The page is served on the application's own scheme; every other origin is foreign.
inline constexpr std::string_view scheme = "ordavin";
inline constexpr std::string_view origin = "ordavin://localhost";
inline constexpr std::string_view start_url = "ordavin://localhost/index.html";
// Development mode loads the page from the UI's development server instead.
inline constexpr std::string_view dev_server_origin = "http://localhost:1430";

// Served with every document: the page may load scripts, styles, images, fonts and data only
// from its own origin (images and fonts also from data: and blob: URLs it made itself), and
// may not be framed or post forms elsewhere.
inline constexpr std::string_view content_security_policy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob:; font-src 'self' data:; connect-src 'self'; "
    "worker-src 'self' blob:; object-src 'none'; base-uri 'self'; form-action 'self'; "
    "frame-ancestors 'none'";

// Name of the script message handler through which the page invokes commands.
inline constexpr std::string_view bridge_handler = "ordavin";

}  // namespace ordavin::app
