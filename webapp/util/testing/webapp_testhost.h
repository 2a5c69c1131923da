// Controls of the test programs' stand-in for the web-application runtime.
#pragma once

namespace webapp_testhost {

// What devcap_get_int answers for the screen's dots per inch.
void setScreenDpi(int dpi, bool exists);

}  // namespace webapp_testhost
