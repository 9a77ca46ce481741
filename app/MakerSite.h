#pragma once

// The maker's site: the web page the header's link opens and the default address of the
// update control file (the settings value "update_url" replaces it).
namespace MakerSite {
constexpr const char* WebAddress = "www.revevovaru.example";
constexpr const char* WebPage = "https://www.revevovaru.example";
constexpr const char* UpdateControlFile =
    "https://www.revevovaru.example/download/dravo_updates/duduraradavo_stm32/RoZevuvivuzuVEZ32_UPD.INF";
} // namespace MakerSite
