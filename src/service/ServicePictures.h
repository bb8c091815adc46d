#pragma once

#include <string>

// Pictures the local service hands out where the maker's service gives addresses of its own
// (the main window's customer-service and phone-version QR panels). They say that this machine
// has neither, in a picture the panels can show.
namespace standin {

// The address path under which the local service serves its pictures.
inline constexpr char kPicturePath[] = "/pictures/";

// The PNG bytes of a picture by its file name ("service_qrcode.png", "phone_qrcode.png");
// empty for any other name.
std::string ServicePicture(const std::string& name);

}  // namespace standin
