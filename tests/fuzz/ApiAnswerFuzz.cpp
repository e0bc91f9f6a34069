// The backend's answers are outside input: any text maps to a record or is
// refused with a MappingError, never anything else. The same text also goes
// through the e-mail check, whose pattern must end on any input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "account/ApiController.h"
#include "account/ApiRecords.h"
#include "platform/Log.h"

using namespace kestrova;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        Log::setLevel(LogLevel::Off);
        return true;
    }();
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    bool signup = false;
    try {
        const auto answer = apiresponse::parseSignupData(text);
        signup = true;
        const int index = ApiController::avatarIndexOf(answer.user.avatar, 16);
        if (index < 0 || index >= 16) __builtin_trap();
    } catch (const apiresponse::MappingError&) {
    }
    try {
        apiresponse::parseProfileDetails(text);
    } catch (const apiresponse::MappingError&) {
        // A profile answer is the sign-in answer without its token: what maps
        // as the one maps as the other.
        if (signup) __builtin_trap();
    }
    try {
        const auto wheel = apiresponse::parseWheelData(text);
        if (wheel.spin.sector >= static_cast<std::int64_t>(wheel.wheel.sectors.size())) __builtin_trap();
    } catch (const apiresponse::MappingError&) {
    }
    try {
        apiresponse::parseShopData(text);
    } catch (const apiresponse::MappingError&) {
    }
    try {
        apiresponse::parseErrorMsg(text);
    } catch (const apiresponse::MappingError&) {
    }
    ApiController::isValidEmail(text);
    return 0;
}
